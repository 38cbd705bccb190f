#include "CartFiles.h"

#include "CartError.h"
#include "CheckValues.h"
#include "FileOpen.h"
#include "Paths.h"
#include "SaveMethod.h"

#include <algorithm>
#include <random>
#include <string_view>

namespace cart {

namespace {

// Files move in blocks of the image's size through one fixed buffer.
using Block = std::array<std::uint8_t, ImageSize>;

// The bytes a pass over file counts up to, for its progress, if anyone is told.
std::uint64_t PassLength(const File& file, const Progress& progress) {
    return progress ? static_cast<std::uint64_t>(file.Status().st_size) : 0;
}

// The image in place of the source's first block, then the source's bytes after
// it; saved is left describing the file written. The source may not be the file
// that was loaded, or may have changed since: a checksum that is right for the
// cart as held is made right for the bytes written, before the file is in place.
void CopyPatched(CartState& saved, File& source, File& destination, const Progress& progress,
                 bool cancellable) {
    Image& image = saved.CartImage;
    const std::uint64_t total = PassLength(source, progress);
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
        if (progress) {
            progress(length, total, cancellable);
        }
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

// Temporary files are named ".NAME.XXXXXX.romwick-save", with as much of NAME
// as the folder's longest name leaves room for, and a random part, so that a
// file or link that someone planted under one such name only makes the save
// try another.
constexpr std::string_view TempEnd = ".romwick-save";
constexpr std::size_t RandomLength = 6;
constexpr std::string_view RandomLetters =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

std::string TempPrefix(const PathParts& target) {
    const std::size_t room = LongestName(target.folder);
    const std::size_t extra = 2 + RandomLength + TempEnd.size();
    std::size_t length = std::min(target.name.size(), room > extra ? room - extra : 0);
    // Not in the middle of a UTF-8 letter.
    while (length > 0 && length < target.name.size() &&
           (static_cast<unsigned char>(target.name[length]) & 0xC0) == 0x80) {
        --length;
    }
    return "." + target.name.substr(0, length) + ".";
}

bool IsTempName(const std::string& name, const std::string& prefix) {
    return name.size() == prefix.size() + RandomLength + TempEnd.size() &&
           name.starts_with(prefix) && name.ends_with(TempEnd) &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                       name.end() - static_cast<std::ptrdiff_t>(TempEnd.size()),
                       [](char c) { return RandomLetters.find(c) != std::string_view::npos; });
}

std::string SaveTempPath(const PathParts& target, const std::string& prefix) {
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> letter(0, RandomLetters.size() - 1);
    std::string name = prefix;
    for (std::size_t i = 0; i < RandomLength; ++i) {
        name += RandomLetters[letter(random)];
    }
    // Not "//" at the start, which POSIX leaves open to mean something else.
    return (target.folder == "/" ? "" : target.folder) + "/" + name + std::string(TempEnd);
}

// The file a save writes before it is put in place: unnamed where the file
// system can make one, so that nothing is left behind whatever happens;
// otherwise made under a fresh random name, removed again unless kept.
class TempFileGuard {
  public:
    TempFileGuard(const std::string& target, mode_t mode)
        : target_(SplitPath(target)), prefix_(TempPrefix(target_)) {
        // What a killed save left under this name.
        RemoveOwnFilesQuietly(target_.folder,
                              [&](const std::string& name) { return IsTempName(name, prefix_); });
        if (std::optional<File> unnamed = CreateUnnamed(target, mode)) {
            file_.emplace(std::move(*unnamed));
        } else {
            path_ =
                MakeNamed([&](const std::string& path) { file_.emplace(CreateNew(path, mode)); });
        }
    }
    ~TempFileGuard() {
        if (!path_.empty()) {
            RemoveFileQuietly(path_);
        }
    }
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;

    File& Out() { return *file_; }
    // Its name, given now to an unnamed file. The file stays open.
    const std::string& Path() {
        if (path_.empty()) {
            path_ = MakeNamed([&](const std::string& path) { file_->LinkAs(path); });
        }
        return path_;
    }
    // Puts it at target, which must not exist, and closes it.
    void LinkAs(const std::string& target) {
        if (path_.empty()) {
            file_->LinkAs(target);
            file_->Close();
            SyncFolderOf(target);
        } else {
            file_->Close();
            ReplaceFile(path_, target);
            path_.clear();
        }
    }
    // Renames it over target; false, with nothing changed, where target is a
    // mount point that no rename can replace.
    bool ReplaceAt(const std::string& target) {
        Path();
        file_->Close();
        try {
            ReplaceFile(path_, target);
        } catch (const CartIoError& e) {
            if (e.Code() == EBUSY || e.Code() == EXDEV) {
                return false;
            }
            throw;
        }
        path_.clear();
        return true;
    }

  private:
    // Makes a name with make, again while the one tried exists.
    template <typename Make> std::string MakeNamed(Make make) {
        for (int tries = 1;; ++tries) {
            std::string path = SaveTempPath(target_, prefix_);
            try {
                make(path);
                return path;
            } catch (const CartIoError& e) {
                if (e.Code() != EEXIST || tries == 100) {
                    throw;
                }
            }
        }
    }

    PathParts target_;
    std::string prefix_;
    std::optional<File> file_;
    std::string path_;
};

// Into a destination written in place, which can't be stopped part-way.
void CopyAll(File& from, File& to, const Progress& progress) {
    const std::uint64_t total = PassLength(from, progress);
    Block buffer;
    std::uint64_t done = 0;
    std::size_t n;
    while ((n = from.Read(buffer)) > 0) {
        to.Write(std::span(buffer.data(), n));
        done += n;
        if (progress) {
            progress(done, total, false);
        }
    }
}

// Once truncated, the destination can't be given back: no stopping part-way.
void SaveInPlace(CartState& saved, File& source, const std::string& destination,
                 const Progress& progress) {
    File out = CreateForWriting(destination);
    CopyPatched(saved, source, out, progress, false);
    // A write error that the disk reports late shows here.
    out.Sync();
    out.Close();
}

// Onto the file being read: no truncation, and each block read before it is
// written over, so that what is left unwritten is the cart's own.
void Overwrite(CartState& saved, File& source, const std::string& destination,
               const Progress& progress) {
    File out = OpenForOverwriting(destination);
    const struct stat opened = out.Status();
    const struct stat read = source.Status();
    if (opened.st_dev != read.st_dev || opened.st_ino != read.st_ino) {
        throw CartError("'" + destination + "' was replaced while the cart was saved to it");
    }
    CopyPatched(saved, source, out, progress, false);
    out.Sync();
    out.Close();
}

// The patched cart is written beside target and renamed over it, so that a
// failure at any step leaves target as it was (or absent) and no temporary file.
// Without metadata, target is new and gets what a plain create gives it.
// False, with nothing written, where the new file can't keep what target has.
bool SaveBeside(CartState& saved, File& source, const std::string& target,
                const FileMetadata* metadata, bool ontoSource, const Progress& progress) {
    // A replacement is private until it has the old file's permissions.
    TempFileGuard temp(target, metadata ? 0600 : 0666);
    File& out = temp.Out();
    if (metadata && !out.TakeOwnerAndAttributes(*metadata)) {
        out.Close();
        return false;
    }
    // Until the rename, the target is untouched: the copy may be stopped.
    CopyPatched(saved, source, out, progress, true);
    if (metadata) {
        // After the writes, which may take the set-id bits away.
        out.SetMode(metadata->mode);
        if ((out.Status().st_mode & 07777) != metadata->mode) {
            throw CartError(
                "'" + target +
                "' can't be replaced with all of its permissions, and is left as it was");
        }
    }
    out.Sync();
    if (!metadata) {
        temp.LinkAs(target);
        return true;
    }
    if (temp.ReplaceAt(target)) {
        return true;
    }
    // A mount point: the new cart is copied into it, unless it is the cart
    // being read, which a write in place would have to read and write at once.
    if (ontoSource) {
        throw CartError("'" + target +
                        "' is a mount point, which the loaded cart can't be saved onto");
    }
    File done = OpenCartForReading(temp.Path());
    File in = CreateForWriting(target);
    CopyAll(done, in, progress);
    in.Sync();
    in.Close();
    done.Close();
    return true;
}

struct RestOfFile {
    std::uint16_t sum = 0;
    std::uint64_t length = 0;
};

// One pass over the file named in CartFileName: the sum after the first block,
// and the length of the whole.
RestOfFile ReadRest(const CartFields& fields, const Progress& progress = {}) {
    const std::string path = fields.Text(Field::CartFileName);
    if (path == Placeholder) {
        return {};
    }
    File file = OpenCartForReading(path);
    const std::uint64_t total = PassLength(file, progress);
    Block buffer;
    RestOfFile rest;
    // The first block is the image's and is summed with it.
    rest.length = file.Read(buffer);
    std::size_t n;
    while ((n = file.Read(buffer)) > 0) {
        rest.sum += SumBytes(std::span(buffer.data(), n));
        rest.length += n;
        if (progress) {
            progress(rest.length, total, true);
        }
    }
    file.Close();
    return rest;
}

void WritePatched(CartState& saved, File& source, const std::string& destination,
                  const Progress& progress) {
    RefuseUnprotectedLinks(destination);
    const bool ontoSource = IsSameFile(source, destination);
    switch (ChooseSaveMethod(destination, ontoSource)) {
    case SaveMethod::Create:
        SaveBeside(saved, source, destination, nullptr, false, progress);
        break;
    case SaveMethod::Replace: {
        // Beside what a link names, so that the link stays one.
        const std::string target = CanonicalPath(destination);
        const FileMetadata metadata = ReadMetadata(target);
        if (!SaveBeside(saved, source, target, &metadata, ontoSource, progress)) {
            // The OS would not let a new file have all that the old one has.
            if (ontoSource) {
                Overwrite(saved, source, target, progress);
            } else {
                SaveInPlace(saved, source, target, progress);
            }
        }
        break;
    }
    case SaveMethod::InPlace:
        SaveInPlace(saved, source, destination, progress);
        break;
    case SaveMethod::Overwrite:
        Overwrite(saved, source, destination, progress);
        break;
    }
    source.Close();
}

// The cart takes on what the save counted only once the save is done.
void WriteSaved(CartState& cart, File& source, const std::string& destination,
                const Progress& progress) {
    CartState saved = cart;
    WritePatched(saved, source, destination, progress);
    cart = saved;
}

} // namespace

void LoadValues(CartState& cart, CartFields& fields, const std::string& path,
                const Progress& progress) {
    // A stopped load, unlike a failed one, leaves no trace: the cart and the
    // file name are given back as they were.
    const CartState previous = cart;
    const std::string previousPath = fields.Text(Field::CartFileName);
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
    RestOfFile rest;
    try {
        rest = ReadRest(fields, progress);
    } catch (const CartCancelled&) {
        cart = previous;
        fields.SetText(Field::CartFileName, previousPath);
        throw;
    }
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

void SaveCart(CartState& cart, CartFields& fields, const AskDestination& askDestination,
              const Progress& progress) {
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
    WriteSaved(cart, source, *destination, progress);
    fields.SetText(Field::CheckSum, DecimalText(StoredCheckSum(cart.CartImage)));
}

void WriteCart(CartState& cart, const std::string& sourcePath, const std::string& destination,
               const Progress& progress) {
    File source = OpenCartForReading(sourcePath);
    WriteSaved(cart, source, destination, progress);
}

} // namespace cart
