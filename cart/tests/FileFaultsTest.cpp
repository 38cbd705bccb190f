// Makes every file call of a load and of a save fail in turn, and checks what
// each failure leaves behind; interrupted and short calls must not show at all.

#include "CartError.h"
#include "CartFiles.h"
#include "CartImage.h"
#include "CartPadding.h"
#include "CheckValues.h"
#include "OsFiles.h"
#include "TestCarts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace cart {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::FakeFields;
using testing::ReadFile;

enum class Fault { None, Error, Interrupt, Short };

// What the OS answers every time, so that a save goes another of its ways.
enum class Quirk {
    None,
    // The file system can't make an unnamed file.
    NoUnnamedFiles,
    // This user may not set the attributes of a file.
    NoAttributes,
    // The destination is a mount point, which no rename can replace.
    MountPoint,
    // As NFS: no unnamed files, and no rename that keeps what it would replace.
    LikeNfs,
};

// Passes every call on to the OS but the one at a given place in the sequence.
class FaultyFiles : public OsFiles {
  public:
    FaultyFiles(std::size_t at, Fault fault, int error, Quirk quirk)
        : at_(at), fault_(fault), error_(error), quirk_(quirk) {}

    const std::vector<std::string>& Trace() const { return trace_; }

    int OpenAt(int folder, const char* name, int flags, mode_t mode) override {
        if (Hit("openat")) {
            return Fail();
        }
        return (quirk_ == Quirk::NoUnnamedFiles || quirk_ == Quirk::LikeNfs) &&
                       (flags & O_TMPFILE) == O_TMPFILE
                   ? Refuse(EOPNOTSUPP)
                   : OsFiles::OpenAt(folder, name, flags, mode);
    }
    int OpenAt2(int folder, const char* path, int flags, std::uint64_t resolve) override {
        return Hit("openat2") ? Fail() : OsFiles::OpenAt2(folder, path, flags, resolve);
    }
    ssize_t ReadAt(int fd, void* buffer, size_t count, off_t offset) override {
        if (Hit("pread")) {
            return fault_ == Fault::Short ? OsFiles::ReadAt(fd, buffer, (count + 1) / 2, offset)
                                          : Fail();
        }
        return OsFiles::ReadAt(fd, buffer, count, offset);
    }
    ssize_t Write(int fd, const void* bytes, size_t count) override {
        if (Hit("write")) {
            return fault_ == Fault::Short ? OsFiles::Write(fd, bytes, (count + 1) / 2) : Fail();
        }
        return OsFiles::Write(fd, bytes, count);
    }
    ssize_t WriteAt(int fd, const void* bytes, size_t count, off_t offset) override {
        if (Hit("pwrite")) {
            return fault_ == Fault::Short ? OsFiles::WriteAt(fd, bytes, (count + 1) / 2, offset)
                                          : Fail();
        }
        return OsFiles::WriteAt(fd, bytes, count, offset);
    }
    off_t Seek(int fd, off_t offset, int whence) override {
        return Hit("lseek") ? Fail() : OsFiles::Seek(fd, offset, whence);
    }
    int Truncate(int fd, off_t length) override {
        return Hit("ftruncate") ? Fail() : OsFiles::Truncate(fd, length);
    }
    int Close(int fd) override {
        // Linux frees the descriptor whatever close returns.
        const int result = OsFiles::Close(fd);
        return Hit("close") ? Fail() : result;
    }
    int Status(int fd, struct stat* status) override {
        return Hit("fstat") ? Fail() : OsFiles::Status(fd, status);
    }
    int Sync(int fd) override { return Hit("fsync") ? Fail() : OsFiles::Sync(fd); }
    int SetMode(int fd, mode_t mode) override {
        return Hit("fchmod") ? Fail() : OsFiles::SetMode(fd, mode);
    }
    int SetOwner(int fd, uid_t owner, gid_t group) override {
        return Hit("fchown") ? Fail() : OsFiles::SetOwner(fd, owner, group);
    }
    ssize_t ListAttributes(int fd, char* names, size_t size) override {
        return Hit("flistxattr") ? Fail() : OsFiles::ListAttributes(fd, names, size);
    }
    ssize_t GetAttribute(int fd, const char* name, void* value, size_t size) override {
        return Hit("fgetxattr") ? Fail() : OsFiles::GetAttribute(fd, name, value, size);
    }
    int SetAttribute(int fd, const char* name, const void* value, size_t size) override {
        if (Hit("fsetxattr")) {
            return Fail();
        }
        return quirk_ == Quirk::NoAttributes ? Refuse(EPERM)
                                             : OsFiles::SetAttribute(fd, name, value, size);
    }
    int RemoveAttribute(int fd, const char* name) override {
        return Hit("fremovexattr") ? Fail() : OsFiles::RemoveAttribute(fd, name);
    }
    int Lock(int fd, int operation) override {
        return Hit("flock") ? Fail() : OsFiles::Lock(fd, operation);
    }
    int Link(int fd, int folder, const char* name) override {
        return Hit("linkat") ? Fail() : OsFiles::Link(fd, folder, name);
    }
    int RenameAt(int fromFolder, const char* from, int toFolder, const char* to,
                 unsigned flags) override {
        if (Hit("renameat")) {
            return Fail();
        }
        if (quirk_ == Quirk::LikeNfs && flags != 0) {
            return Refuse(EINVAL);
        }
        return quirk_ == Quirk::MountPoint
                   ? Refuse(EBUSY)
                   : OsFiles::RenameAt(fromFolder, from, toFolder, to, flags);
    }

  private:
    bool Hit(const char* call) {
        trace_.push_back(call);
        return fault_ != Fault::None && trace_.size() - 1 == at_;
    }
    int Fail() {
        if (fault_ == Fault::Interrupt) {
            // Once interrupted, the retry goes through.
            fault_ = Fault::None;
            errno = EINTR;
            return -1;
        }
        errno = error_;
        return -1;
    }

    static int Refuse(int error) {
        errno = error;
        return -1;
    }

    std::size_t at_;
    Fault fault_;
    int error_;
    Quirk quirk_;
    std::vector<std::string> trace_;
};

// Only reads and writes can be made short; a short answer elsewhere means nothing.
bool CanBeShort(const std::string& call) {
    return call == "pread" || call == "write" || call == "pwrite";
}

enum class Job {
    Load,
    SaveToNewFile,
    SaveOverOtherCart,
    SaveOntoSource,
    SaveOverCartWithAttributes,
    SaveOverLinkedCart,
    SaveOntoSourceInPlace,
    SaveOverOtherCartByName,
    SaveOverMountPoint,
    SaveFromOtherCart,
    SaveSparseCart,
    SaveSparseCartInPlace,
    SaveToNewFileByName,
    SaveToNewFileLikeNfs,
    SaveToStandardOutput,
    Patch,
};

// The carts in the test's folder: the load job goes from the previous cart to
// the source, a save job starts with the source loaded; and a new file's name.
constexpr const char* PreviousCart = "previous.gb";
constexpr const char* SourceCart = "source.gb";
constexpr const char* NewCart = "saved.gb";
// What standard output is redirected to while a job saves to "-".
constexpr const char* OutputFile = "output.gb";

// A job a row: its name, what the OS answers it every time, the file in the
// test's folder that its save goes to (none for a load), whether that save
// writes its destination in place, and the fill of the pad to the next ROM
// size that it plans on the cart before the save, if it pads.
struct JobCase {
    Job job;
    const char* name;
    Quirk quirk = Quirk::None;
    const char* destination = nullptr;
    bool writesInPlace = false;
    std::optional<std::uint8_t> pad{};
};

void PrintTo(const JobCase& c, std::ostream* os) {
    *os << c.name;
}

const JobCase Jobs[] = {
    {.job = Job::Load, .name = "Load"},
    {.job = Job::SaveToNewFile, .name = "SaveToNewFile", .destination = NewCart},
    {.job = Job::SaveOverOtherCart, .name = "SaveOverOtherCart", .destination = PreviousCart},
    {.job = Job::SaveOntoSource, .name = "SaveOntoSource", .destination = SourceCart},
    // Over a plain user's cart with an attribute and an ACL, which the new file gets.
    {.job = Job::SaveOverCartWithAttributes,
     .name = "SaveOverCartWithAttributes",
     .destination = PreviousCart},
    // Over a cart with a second hard link: written in place.
    {.job = Job::SaveOverLinkedCart,
     .name = "SaveOverLinkedCart",
     .destination = PreviousCart,
     .writesInPlace = true},
    // Where the attributes can't be set: onto the source in place.
    {.job = Job::SaveOntoSourceInPlace,
     .name = "SaveOntoSourceInPlace",
     .quirk = Quirk::NoAttributes,
     .destination = SourceCart,
     .writesInPlace = true},
    // Where the file system makes no unnamed files: a named temporary file.
    {.job = Job::SaveOverOtherCartByName,
     .name = "SaveOverOtherCartByName",
     .quirk = Quirk::NoUnnamedFiles,
     .destination = PreviousCart},
    // Onto a mount point: the new cart copied into it.
    {.job = Job::SaveOverMountPoint,
     .name = "SaveOverMountPoint",
     .quirk = Quirk::MountPoint,
     .destination = PreviousCart,
     .writesInPlace = true},
    // Filename names another cart than the one loaded, so that the save mends
    // the checksum that it has written.
    {.job = Job::SaveFromOtherCart, .name = "SaveFromOtherCart", .destination = NewCart},
    // A source with holes, which the new file keeps: skipped over, then its length set.
    {.job = Job::SaveSparseCart, .name = "SaveSparseCart", .destination = NewCart},
    {.job = Job::SaveSparseCartInPlace,
     .name = "SaveSparseCartInPlace",
     .destination = PreviousCart,
     .writesInPlace = true},
    // A new file through a named temporary file, renamed where nothing is.
    {.job = Job::SaveToNewFileByName,
     .name = "SaveToNewFileByName",
     .quirk = Quirk::NoUnnamedFiles,
     .destination = NewCart},
    // The same where no rename keeps what it would replace: linked, then unnamed.
    {.job = Job::SaveToNewFileLikeNfs,
     .name = "SaveToNewFileLikeNfs",
     .quirk = Quirk::LikeNfs,
     .destination = NewCart},
    // Onto standard output, which is a file of the folder, written where it stands.
    {.job = Job::SaveToStandardOutput,
     .name = "SaveToStandardOutput",
     .destination = OutputFile,
     .writesInPlace = true},
    // PatchCart onto the source: read, edited and saved from one open file.
    {.job = Job::Patch, .name = "Patch", .destination = SourceCart},
    // The same saves of a cart padded to the next ROM size, whose padding is
    // written in blocks of its own after the source's bytes.
    {.job = Job::SaveToNewFile,
     .name = "SavePaddedToNewFile",
     .destination = NewCart,
     .pad = DefaultPadFill},
    {.job = Job::SaveOverOtherCart,
     .name = "SavePaddedOverOtherCart",
     .destination = PreviousCart,
     .pad = DefaultPadFill},
    {.job = Job::SaveOntoSource,
     .name = "SavePaddedOntoSource",
     .destination = SourceCart,
     .pad = DefaultPadFill},
    {.job = Job::SaveOverOtherCartByName,
     .name = "SavePaddedOverOtherCartByName",
     .quirk = Quirk::NoUnnamedFiles,
     .destination = PreviousCart,
     .pad = DefaultPadFill},
    {.job = Job::SaveOverLinkedCart,
     .name = "SavePaddedOverLinkedCart",
     .destination = PreviousCart,
     .writesInPlace = true,
     .pad = DefaultPadFill},
    {.job = Job::SaveOntoSourceInPlace,
     .name = "SavePaddedOntoSourceInPlace",
     .quirk = Quirk::NoAttributes,
     .destination = SourceCart,
     .writesInPlace = true,
     .pad = DefaultPadFill},
    {.job = Job::SaveOverMountPoint,
     .name = "SavePaddedOverMountPoint",
     .quirk = Quirk::MountPoint,
     .destination = PreviousCart,
     .writesInPlace = true,
     .pad = DefaultPadFill},
    {.job = Job::SaveToStandardOutput,
     .name = "SavePaddedToStandardOutput",
     .destination = OutputFile,
     .writesInPlace = true,
     .pad = DefaultPadFill},
    {.job = Job::Patch, .name = "PatchPadded", .destination = SourceCart, .pad = DefaultPadFill},
    // Zeros after a sparse cart: a hole, and the length set at the end.
    {.job = Job::SaveSparseCart,
     .name = "SaveSparseCartPaddedWithZeros",
     .destination = NewCart,
     .pad = 0x00},
    {.job = Job::SaveOntoSourceInPlace,
     .name = "SavePaddedWithZerosOntoSourceInPlace",
     .quirk = Quirk::NoAttributes,
     .destination = SourceCart,
     .writesInPlace = true,
     .pad = 0x00},
};

// A byte past a ROM size, so that a pad's blocks follow the source's last one.
constexpr std::size_t PaddedSourceLength = 65537;

// A file's bytes and what a save must keep of it.
struct FileState {
    Bytes bytes;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    std::string attributes; // names and values, one after the other
    bool operator==(const FileState&) const = default;
};

FileState StateOf(const std::string& path) {
    FileState state;
    state.bytes = ReadFile(path);
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    state.owner = status.st_uid;
    state.group = status.st_gid;
    state.mode = status.st_mode & 07777;
    std::string names(4096, '\0');
    names.resize(static_cast<std::size_t>(
        std::max<ssize_t>(::listxattr(path.c_str(), names.data(), names.size()), 0)));
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        std::string value(4096, '\0');
        value.resize(static_cast<std::size_t>(std::max<ssize_t>(
            ::getxattr(path.c_str(), names.c_str() + at, value.data(), value.size()), 0)));
        state.attributes += std::string(names.c_str() + at) + "=" + value + ";";
    }
    return state;
}

struct Outcome {
    std::string error;
    std::vector<std::string> trace;
    std::map<Field, std::string> fields;
    CartState cart;
    std::map<std::string, FileState> files; // every file in the folder, by name
};

// Every run uses the same folder, emptied first, so that runs compare path for path.
struct Setup {
    explicit Setup(const testing::TempDir& folder) : dir(folder) {
        for (const auto& entry : fs::directory_iterator(dir.Root())) {
            fs::remove_all(entry.path());
        }
    }
    const testing::TempDir& dir;
    CartState cart;
    FakeFields fields;
};

std::string PreviousPath(const Setup& setup) {
    return setup.dir.Path(PreviousCart);
}
std::string SourcePath(const Setup& setup) {
    return setup.dir.Path(SourceCart);
}

// A fresh folder with two carts, one of them loaded, retitled and padded where
// the job pads.
void Prepare(Setup& setup, const JobCase& c) {
    const Job job = c.job;
    testing::WriteFile(PreviousPath(setup), testing::MakeCart(40000, 1));
    testing::WriteFile(SourcePath(setup), testing::MakeCart(c.pad ? PaddedSourceLength : 65536, 2));
    const std::string previous = PreviousPath(setup);
    switch (job) {
    case Job::SaveOverCartWithAttributes:
        testing::GiveToPlainUser(previous);
        ASSERT_EQ(::setxattr(previous.c_str(), "user.romwick", "kept", 4, 0), 0);
        ASSERT_EQ(std::system(("setfacl -m u:65534:rw -- '" + previous + "'").c_str()), 0);
        break;
    case Job::SaveSparseCartInPlace:
        ASSERT_EQ(::link(previous.c_str(), setup.dir.Path("twin.gb").c_str()), 0);
        [[fallthrough]];
    case Job::SaveSparseCart:
        testing::WriteSparseFile(
            SourcePath(setup), 196608,
            {{0, testing::MakeCart(40000, 2)}, {98304, testing::MakeCart(5000, 3)}});
        break;
    case Job::SaveOverLinkedCart:
        ASSERT_EQ(::link(previous.c_str(), setup.dir.Path("twin.gb").c_str()), 0);
        break;
    case Job::SaveOntoSourceInPlace:
        ASSERT_EQ(::setxattr(SourcePath(setup).c_str(), "user.romwick", "kept", 4, 0), 0);
        break;
    case Job::SaveToStandardOutput:
        testing::WriteFile(setup.dir.Path(OutputFile), {});
        break;
    default:
        break;
    }
    LoadValues(setup.cart, setup.fields,
               job == Job::Load ? PreviousPath(setup) : SourcePath(setup));
    setup.fields.SetText(Field::CartName, "FAULTY");
    if (job == Job::SaveFromOtherCart) {
        setup.fields.SetText(Field::CartFileName, PreviousPath(setup));
    }
    if (c.pad) {
        PadToROMSize(setup.cart, *c.pad);
    }
}

void Capture(const Setup& setup, Outcome& outcome) {
    outcome.fields = setup.fields.All();
    outcome.cart = setup.cart;
    for (const auto& entry : fs::directory_iterator(setup.dir.Root())) {
        outcome.files[entry.path().filename().string()] = StateOf(entry.path().string());
    }
}

// What there is before the job runs.
Outcome Prepared(const testing::TempDir& folder, const JobCase& c) {
    Setup setup(folder);
    Prepare(setup, c);
    Outcome outcome;
    Capture(setup, outcome);
    return outcome;
}

// What there is once the save's calc has run, before it opens any file.
Outcome Calculated(const testing::TempDir& folder, const JobCase& c) {
    Setup setup(folder);
    Prepare(setup, c);
    CalcValues(setup.cart, setup.fields);
    Outcome outcome;
    Capture(setup, outcome);
    return outcome;
}

// Runs the job in a fresh folder with the given fault.
Outcome RunJob(const testing::TempDir& folder, const JobCase& c, std::size_t at, Fault fault,
               int error) {
    Setup setup(folder);
    Prepare(setup, c);
    const std::size_t openBefore = testing::OpenFileCount();
    FaultyFiles files(at, fault, error, c.quirk);
    Outcome outcome;
    std::optional<testing::OutputTo> output;
    if (c.job == Job::SaveToStandardOutput) {
        output.emplace(setup.dir.Path(OutputFile));
    }
    try {
        ScopedOsFiles installed(files);
        switch (c.job) {
        case Job::Load:
            LoadValues(setup.cart, setup.fields, SourcePath(setup));
            break;
        case Job::SaveToStandardOutput:
            SaveCart(setup.cart, setup.fields, [] { return "-"; });
            break;
        case Job::Patch:
            setup.cart = PatchCart(SourcePath(setup), SourcePath(setup), [&](CartState& cart) {
                StoreTitle(cart.CartImage, TitleFromText("FAULTY"));
                if (c.pad) {
                    PadToROMSize(cart, *c.pad);
                }
                StoreCheckValues(cart);
            });
            break;
        default:
            SaveCart(setup.cart, setup.fields, [&] { return setup.dir.Path(c.destination); });
            break;
        }
    } catch (const CartError& e) {
        outcome.error = e.what();
    }
    output.reset();
    EXPECT_EQ(testing::OpenFileCount(), openBefore) << "a file was left open";
    outcome.trace = files.Trace();
    Capture(setup, outcome);
    return outcome;
}

// What a write in place that stopped part-way leaves: each byte the new
// one's or the old one's, and the rest of what the file has as it was.
bool IsPartlyWritten(const FileState& state, const FileState& old, const FileState& saved) {
    if (state.owner != old.owner || state.group != old.group || state.mode != old.mode ||
        state.attributes != old.attributes ||
        state.bytes.size() > std::max(old.bytes.size(), saved.bytes.size())) {
        return false;
    }
    for (std::size_t i = 0; i < state.bytes.size(); ++i) {
        const bool newByte = i < saved.bytes.size() && state.bytes[i] == saved.bytes[i];
        const bool oldByte = i < old.bytes.size() && state.bytes[i] == old.bytes[i];
        if (!newByte && !oldByte) {
            return false;
        }
    }
    return true;
}

std::string MessageFor(int error) {
    switch (error) {
    case ENOENT:
        return "File not found";
    case EACCES:
        return "File access denied";
    case EMFILE:
        return "Too many open files";
    default:
        return "I/O error " + std::to_string(error);
    }
}

class FileFaults : public ::testing::TestWithParam<JobCase> {
  protected:
    void SetUp() override {
        clean = RunJob(dir, GetParam(), 0, Fault::None, 0);
        ASSERT_EQ(clean.error, "");
        before = Prepared(dir, GetParam());
        calculated = Calculated(dir, GetParam());
        if (const std::optional<std::uint8_t> fill = GetParam().pad) {
            // The destination: the source, then the fill up to the next ROM size.
            const bool sparse = GetParam().job == Job::SaveSparseCart;
            const std::size_t from = sparse ? 196608 : PaddedSourceLength;
            const Bytes& saved = clean.files.at(GetParam().destination).bytes;
            ASSERT_EQ(saved.size(), sparse ? 262144u : 131072u);
            EXPECT_TRUE(std::all_of(saved.begin() + static_cast<std::ptrdiff_t>(from), saved.end(),
                                    [&](std::uint8_t byte) { return byte == *fill; }));
        }
        if (GetParam().job == Job::SaveFromOtherCart) {
            EXPECT_NE(std::find(clean.trace.begin(), clean.trace.end(), "pwrite"),
                      clean.trace.end())
                << "the checksum written was never mended";
        }
    }

    // What each job must leave when the call at `at` failed.
    void ExpectLeftBehind(std::size_t at, const Outcome& failed) {
        switch (GetParam().job) {
        case Job::Load: {
            // The second open is the sum of the rest: by then the image is the new cart's.
            const auto isOpen = [](const std::string& call) { return call.starts_with("openat"); };
            const auto secondOpen =
                std::find_if(std::find_if(clean.trace.begin(), clean.trace.end(), isOpen) + 1,
                             clean.trace.end(), isOpen);
            const bool imageRead = at >= std::size_t(secondOpen - clean.trace.begin());
            auto expectedFields = before.fields;
            expectedFields[Field::CartFileName] = clean.fields.at(Field::CartFileName);
            EXPECT_EQ(failed.fields, expectedFields);
            EXPECT_EQ(failed.cart.CartImage,
                      imageRead ? clean.cart.CartImage : before.cart.CartImage);
            EXPECT_EQ(failed.cart.RestSum, before.cart.RestSum);
            EXPECT_EQ(failed.cart.FileLength, before.cart.FileLength);
            break;
        }
        default: {
            // The cart as the calc left it, which the save takes on only once
            // done; a patch, which has no fields, as loaded.
            const Outcome& unsaved = GetParam().job == Job::Patch ? before : calculated;
            EXPECT_EQ(failed.fields, unsaved.fields);
            EXPECT_EQ(failed.cart.CartImage, unsaved.cart.CartImage);
            EXPECT_EQ(failed.cart.RestSum, unsaved.cart.RestSum);
            EXPECT_EQ(failed.cart.FileLength, unsaved.cart.FileLength);
            // Each file whole: as it was, or as the save leaves it; none added.
            // Only a write in place may leave its destination partly written,
            // yet with all that it had.
            for (const auto& [name, state] : failed.files) {
                const auto asIn = [&](const Outcome& o) {
                    return o.files.count(name) && o.files.at(name) == state;
                };
                if (asIn(before) || asIn(clean)) {
                    continue;
                }
                EXPECT_TRUE(GetParam().writesInPlace && before.files.count(name) &&
                            clean.files.count(name) &&
                            IsPartlyWritten(state, before.files.at(name), clean.files.at(name)))
                    << name << " is damaged, or a temporary file stayed behind";
            }
            for (const auto& [name, state] : before.files) {
                EXPECT_TRUE(failed.files.count(name)) << name << " is gone";
            }
            break;
        }
        }
    }

    testing::TempDir dir;
    Outcome clean;
    Outcome before;
    Outcome calculated;
};

TEST_P(FileFaults, EveryFailingCallIsReportedAndLosesNothing) {
    for (std::size_t at = 0; at < clean.trace.size(); ++at) {
        for (const int error : {ENOENT, EACCES, EMFILE, ENOSPC, EIO}) {
            SCOPED_TRACE(::testing::Message()
                         << clean.trace[at] << " #" << at << " fails with " << error);
            const Outcome failed = RunJob(dir, GetParam(), at, Fault::Error, error);
            EXPECT_EQ(failed.error, MessageFor(error));
            ExpectLeftBehind(at, failed);
        }
    }
}

TEST_P(FileFaults, InterruptedAndShortCallsAreRetried) {
    for (std::size_t at = 0; at < clean.trace.size(); ++at) {
        for (const Fault fault : {Fault::Interrupt, Fault::Short}) {
            if (fault == Fault::Short && !CanBeShort(clean.trace[at])) {
                continue;
            }
            SCOPED_TRACE(::testing::Message() << clean.trace[at] << " #" << at
                                              << (fault == Fault::Short ? " short" : " EINTR"));
            const Outcome retried = RunJob(dir, GetParam(), at, fault, 0);
            EXPECT_EQ(retried.error, "");
            EXPECT_EQ(retried.fields, clean.fields);
            EXPECT_EQ(retried.cart.CartImage, clean.cart.CartImage);
            EXPECT_EQ(retried.cart.RestSum, clean.cart.RestSum);
            EXPECT_EQ(retried.cart.FileLength, clean.cart.FileLength);
            EXPECT_EQ(retried.files, clean.files);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, FileFaults, ::testing::ValuesIn(Jobs),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace cart
