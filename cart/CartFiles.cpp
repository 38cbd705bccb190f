#include "CartFiles.h"

#include "CheckValues.h"
#include "FileIo.h"

namespace cart {

namespace {

// Files move in blocks of the image's size through one fixed buffer.
using Block = std::array<std::uint8_t, ImageSize>;

// The image in place of the source's first block, then the source's bytes after it.
void CopyPatched(const Image& image, File& source, File& destination) {
    Block buffer;
    std::size_t n = source.Read(buffer);
    destination.Write(std::span(image.data(), n));
    while ((n = source.Read(buffer)) > 0) {
        destination.Write(std::span(buffer.data(), n));
    }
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

// Truncating the cart that is being read would lose it, so the patched cart is
// written beside it and renamed over it: on disk there is always one whole cart.
void SaveOntoSource(const Image& image, File& source, const std::string& destination) {
    const std::string target = CanonicalPath(destination);
    CheckWritable(target);
    const std::string temp = SaveTempPath(target);
    RemoveFileQuietly(temp);
    File out = CreateNew(temp);
    TempFileGuard guard(temp);
    out.SetMode(source.Status().st_mode & 07777);
    CopyPatched(image, source, out);
    out.Sync();
    out.Close();
    ReplaceFile(temp, target);
    guard.Keep();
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

    cart.RestSum = GetCheckSum(fields);

    fields.SetText(Field::CartName, TitleText(image));
    fields.SetText(Field::CheckSum, DecimalText(StoredCheckSum(image)));
    fields.SetText(Field::CartType, DecimalText(image[CartTypeOffset]));
    fields.SetText(Field::SGBType, DecimalText(image[SGBTypeOffset]));
    fields.SetText(Field::Complement, DecimalText(image[ComplementOffset]));
}

std::uint16_t GetCheckSum(const CartFields& fields) {
    const std::string path = fields.Text(Field::CartFileName);
    if (path == Placeholder) {
        return 0;
    }
    File file = OpenCartForReading(path);
    Block buffer;
    // The first block is the image's and is summed with it.
    file.Read(buffer);
    std::uint16_t sum = 0;
    std::size_t n;
    while ((n = file.Read(buffer)) > 0) {
        sum += SumBytes(std::span(buffer.data(), n));
    }
    file.Close();
    return sum;
}

void SaveCart(CartState& cart, CartFields& fields, const AskDestination& askDestination) {
    CalcValues(cart, fields);
    const std::string sourcePath = fields.Text(Field::CartFileName);
    if (sourcePath == Placeholder) {
        return;
    }
    File source = OpenCartForReading(sourcePath);
    const std::optional<std::string> destination = askDestination();
    if (!destination) {
        return;
    }
    if (IsSameFile(source, *destination)) {
        SaveOntoSource(cart.CartImage, source, *destination);
        source.Close();
        return;
    }
    File out = CreateForWriting(*destination);
    CopyPatched(cart.CartImage, source, out);
    source.Close();
    out.Close();
}

} // namespace cart
