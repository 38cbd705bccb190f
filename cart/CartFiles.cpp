#include "CartFiles.h"

#include "CheckValues.h"
#include "FileIo.h"

#include <algorithm>

namespace cart {

namespace {

// Files move in blocks of the image's size through one fixed buffer.
using Block = std::array<std::uint8_t, ImageSize>;

// The image in place of the source's first block, then the source's bytes after
// it; saved is left describing the file written. The source may not be the file
// that was loaded, or may have changed since: a checksum that is right for the
// cart as held is made right for the bytes written, before the file is in place.
void CopyPatched(CartState& saved, File& source, File& destination) {
    Image& image = saved.CartImage;
    Block buffer;
    const std::size_t head = source.Read(buffer);
    destination.Write(std::span(image.data(), head));
    std::uint16_t restSum = 0;
    std::uint64_t length = head;
    std::size_t n;
    while ((n = source.Read(buffer)) > 0) {
        destination.Write(std::span(buffer.data(), n));
        restSum += SumBytes(std::span(buffer.data(), n));
        length += n;
    }

    const std::uint16_t stored = StoredCheckSum(image);
    const std::uint16_t written = FileCheckSum(image, length, restSum);
    if (stored == GlobalCheckSum(image, saved.RestSum) && written != stored) {
        StoreCheckSum(image, written);
        // Only the checksum bytes that a short file has.
        if (head > CheckSumOffset) {
            destination.WriteAt(CheckSumOffset,
                                std::span(image.data() + CheckSumOffset,
                                          std::min(CheckSumLength, head - CheckSumOffset)));
        }
    }
    saved.RestSum = restSum;
    saved.FileLength = length;
}

// Fixed rather than random, so that the next save clears one left by a killed save.
std::string SaveTempPath(const std::string& target) {
    const PathParts parts = SplitPath(target);
    // Not "//" at the start, which POSIX leaves open to mean something else.
    return (parts.folder == "/" ? "" : parts.folder) + "/." + parts.name + ".romwick-save";
}

class TempFileGuard {
  public:
    explicit TempFileGuard(std::string path) : path_(std::move(path)) {}
    ~TempFileGuard() {
        if (!kept_) {
            RemoveFileQuietly(path_);
        }
    }
    void Keep() { kept_ = true; }

  private:
    std::string path_;
    bool kept_ = false;
};

// The patched cart is written beside target and renamed over it, so that a
// failure at any step leaves target as it was (or absent) and no temporary file.
// Without a mode, target is new and gets what a plain create gives it.
void SaveBeside(CartState& saved, File& source, const std::string& target,
                std::optional<mode_t> mode) {
    const std::string temp = SaveTempPath(target);
    RemoveFileQuietly(temp);
    // A replacement is private until it has the old file's permissions.
    File out = CreateNew(temp, mode ? 0600 : 0666);
    TempFileGuard guard(temp);
    if (mode) {
        out.SetMode(*mode);
    }
    CopyPatched(saved, source, out);
    out.Sync();
    out.Close();
    ReplaceFile(temp, target);
    guard.Keep();
}

void SaveInPlace(CartState& saved, File& source, const std::string& destination) {
    File out = CreateForWriting(destination);
    CopyPatched(saved, source, out);
    out.Close();
}

struct RestOfFile {
    std::uint16_t sum = 0;
    std::uint64_t length = 0;
};

// One pass over the file named in CartFileName: the sum after the first block,
// and the length of the whole.
RestOfFile ReadRest(const CartFields& fields) {
    const std::string path = fields.Text(Field::CartFileName);
    if (path == Placeholder) {
        return {};
    }
    File file = OpenCartForReading(path);
    Block buffer;
    RestOfFile rest;
    // The first block is the image's and is summed with it.
    rest.length = file.Read(buffer);
    std::size_t n;
    while ((n = file.Read(buffer)) > 0) {
        rest.sum += SumBytes(std::span(buffer.data(), n));
        rest.length += n;
    }
    file.Close();
    return rest;
}

void WritePatched(CartState& saved, File& source, const std::string& destination) {
    // Truncating the cart that is being read would lose it: onto itself, a save
    // always goes beside it.
    switch (IsSameFile(source, destination) ? SaveWay::Replace : WayToSave(destination)) {
    case SaveWay::Create:
        SaveBeside(saved, source, destination, std::nullopt);
        break;
    case SaveWay::Replace: {
        // Beside what a link names, so that the link stays one.
        const std::string target = CanonicalPath(destination);
        SaveBeside(saved, source, target, WritableFileMode(target));
        break;
    }
    case SaveWay::InPlace:
        SaveInPlace(saved, source, destination);
        break;
    }
    source.Close();
}

// The cart takes on what the save counted only once the save is done.
void WriteSaved(CartState& cart, File& source, const std::string& destination) {
    CartState saved = cart;
    WritePatched(saved, source, destination);
    cart = saved;
}

} // namespace

void LoadValues(CartState& cart, CartFields& fields, const std::string& path) {
    fields.SetText(Field::CartFileName, path);

    // Read aside, so that a failed read keeps the previous cart whole; zero-filled,
    // so that a short file keeps no bytes of it.
    Image image{};
    File file = OpenCartForReading(path);
    file.Read(image);
    file.Close();
    cart.CartImage = image;
    cart.CartLoaded = true;

    // The sum and the length describe the same pass, so they change together.
    const RestOfFile rest = ReadRest(fields);
    cart.RestSum = rest.sum;
    cart.FileLength = rest.length;

    fields.SetText(Field::CartName, TitleText(image));
    fields.SetText(Field::CheckSum, DecimalText(StoredCheckSum(image)));
    fields.SetText(Field::CartType, DecimalText(image[CartTypeOffset]));
    fields.SetText(Field::SGBType, DecimalText(image[SGBTypeOffset]));
    fields.SetText(Field::Complement, DecimalText(image[ComplementOffset]));
}

std::uint16_t GetCheckSum(const CartFields& fields) {
    return ReadRest(fields).sum;
}

void SaveCart(CartState& cart, CartFields& fields, const AskDestination& askDestination) {
    CalcValues(cart, fields);
    const std::string sourcePath = fields.Text(Field::CartFileName);
    if (sourcePath == Placeholder) {
        return;
    }
    // Opened before the question, so that a source that can't be read is told first.
    File source = OpenCartForReading(sourcePath);
    const std::optional<std::string> destination = askDestination();
    if (!destination) {
        return;
    }
    WriteSaved(cart, source, *destination);
    fields.SetText(Field::CheckSum, DecimalText(StoredCheckSum(cart.CartImage)));
}

void WriteCart(CartState& cart, const std::string& sourcePath, const std::string& destination) {
    File source = OpenCartForReading(sourcePath);
    WriteSaved(cart, source, destination);
}

} // namespace cart
