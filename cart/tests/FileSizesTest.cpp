// Files of sizes that no cart has, and sparse carts: a file longer than any
// cart, or one that gives more bytes than its length, is refused without being
// read; a sparse cart is summed without reading its holes, and a patch of it
// keeps them.

#include "CartFilesFixture.h"
#include "CartLoad.h"
#include "CartPadding.h"
#include "CartPass.h"
#include "OsFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <thread>

namespace cart {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::Piece;

// A generous bound for work that takes milliseconds: past it, SIGALRM ends the
// test as failed, where a file would be read to its end.
class Deadline {
  public:
    Deadline() { ::alarm(20); }
    ~Deadline() { ::alarm(0); }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
};

// A folder on tmpfs, which takes a file of any length up to the largest there can be.
class MemoryFolder {
  public:
    MemoryFolder() {
        std::string pattern = "/dev/shm/romwick-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~MemoryFolder() {
        std::error_code ignored;
        if (!path_.empty()) {
            fs::remove_all(path_, ignored);
        }
    }
    MemoryFolder(const MemoryFolder&) = delete;
    MemoryFolder& operator=(const MemoryFolder&) = delete;
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

// A file of length bytes made by ftruncate in the test's folder or else in
// memory; nothing where neither takes it.
std::optional<std::string> MakeHoleOf(const testing::TempDir& dir, const MemoryFolder& memory,
                                      std::uint64_t length) {
    for (const std::string& folder : {dir.Root().string(), memory.Path()}) {
        const std::string path = folder + "/a.gb";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const bool made = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(length)) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
        if (made) {
            return path;
        }
        fs::remove(path);
    }
    return std::nullopt;
}

std::optional<std::string> LinkTo(const testing::TempDir& dir, const std::string& target) {
    fs::create_symlink(target, dir.Path("a.gb"));
    return dir.Path("a.gb");
}

std::string LargerThanAnyCart(const std::string& path, std::uint64_t length) {
    return "'" + path + "' is " + std::to_string(length) + " bytes, larger than any cart";
}

std::string NotRegular(const std::string& path) {
    return "'" + path + "' is not a regular cart file: it gives more bytes than its size";
}

constexpr auto Largest = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());

struct HostileCase {
    const char* name;
    std::function<std::optional<std::string>(const testing::TempDir&, const MemoryFolder&)> make;
    std::function<std::string(const std::string& path)> message;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

const HostileCase HostileCases[] = {
    {"OneBytePastTheLimit",
     [](const auto& dir, const auto& memory) {
         return MakeHoleOf(dir, memory, LargestCartFile + 1);
     },
     [](const std::string& path) { return LargerThanAnyCart(path, LargestCartFile + 1); }},
    {"OneTerabyte",
     [](const auto& dir, const auto& memory) {
         return MakeHoleOf(dir, memory, std::uint64_t{1} << 40);
     },
     [](const std::string& path) { return LargerThanAnyCart(path, std::uint64_t{1} << 40); }},
    {"TheLargestFileThereCanBe",
     [](const auto& dir, const auto& memory) { return MakeHoleOf(dir, memory, Largest); },
     [](const std::string& path) { return LargerThanAnyCart(path, Largest); }},
    // Regular files by fstat, of length 0: the first gives 8 bytes for each page
    // of the reader's address space, gigabytes in all.
    {"LinkToPagemap",
     [](const auto& dir, const auto&) { return LinkTo(dir, "/proc/self/pagemap"); }, NotRegular},
    {"LinkToProcessStatus",
     [](const auto& dir, const auto&) { return LinkTo(dir, "/proc/self/status"); }, NotRegular},
};

class HostileFile : public CartFilesTest, public ::testing::WithParamInterface<HostileCase> {
  protected:
    void SetUp() override {
        const std::optional<std::string> made = GetParam().make(dir, memory);
        if (!made) {
            GTEST_SKIP() << "neither the test's folder nor /dev/shm takes a file that long";
        }
        path = *made;
        message = GetParam().message(path);
        MakeCartFile("previous.gb", 40000);
        LoadValues(cart, fields, dir.Path("previous.gb"));
    }

    MemoryFolder memory;
    std::string path;
    std::string message;
};

TEST_P(HostileFile, IsRefusedUnreadByEveryWayOfReadingIt) {
    const Deadline deadline;
    EXPECT_EQ(ErrorOf([&] { ReadCart(path); }), message);

    // A load keeps the cart loaded before, but for the name.
    const CartState before = cart;
    auto shown = fields.All();
    EXPECT_EQ(ErrorOf([&] { LoadValues(cart, fields, path); }), message);
    shown[Field::CartFileName] = path;
    EXPECT_EQ(fields.All(), shown);
    EXPECT_EQ(cart.CartImage, before.CartImage);
    EXPECT_EQ(cart.RestSum, before.RestSum);
    EXPECT_EQ(cart.FileLength, before.FileLength);

    // A save from it is refused before the question, a patch writes nothing.
    int asked = 0;
    EXPECT_EQ(ErrorOf([&] { SaveCart(cart, fields, Answer(dir.Path("out.gb"), &asked)); }),
              message);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(ErrorOf([&] { WriteCart(cart, path, dir.Path("out.gb")); }), message);
    EXPECT_FALSE(fs::exists(dir.Path("out.gb")));
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFile, ::testing::ValuesIn(HostileCases),
                         [](const auto& info) { return info.param.name; });

std::uint16_t SumOf(const Bytes& bytes) {
    std::uint16_t sum = 0;
    for (const std::uint8_t byte : bytes) {
        sum = static_cast<std::uint16_t>(sum + byte);
    }
    return sum;
}

TEST_F(CartFilesTest, AFileAsLongAsTheLimitIsACart) {
    const Deadline deadline;
    const Bytes first = testing::MakeCart(ImageSize, 4);
    const Bytes last = testing::MakeCart(4096, 5);
    testing::WriteSparseFile(dir.Path("large.gb"), LargestCartFile,
                             {{0, first}, {LargestCartFile - last.size(), last}});
    const CartState read = ReadCart(dir.Path("large.gb"));
    EXPECT_EQ(read.FileLength, LargestCartFile);
    EXPECT_EQ(read.RestSum, SumOf(last));
    EXPECT_TRUE(std::equal(first.begin(), first.end(), read.CartImage.begin()));
}

// The layouts of sparse carts: where their data lies in a file of Length bytes.
constexpr std::uint64_t Length = 16 << 20;

struct SparseCase {
    const char* name;
    std::vector<Piece> pieces;
};

void PrintTo(const SparseCase& c, std::ostream* os) {
    *os << c.name;
}

const SparseCase SparseCases[] = {
    {"DataThenAHole", {{0, testing::MakeCart(ImageSize, 1)}}},
    // The first block too is a hole, and the file ends in one.
    {"HolesAroundTheData",
     {{1 << 20, testing::MakeCart(4096, 2)}, {10 << 20, testing::MakeCart(100000, 3)}}},
    // Data that starts and ends off the file system's blocks, and ends the file.
    {"EndingInData",
     {{0, testing::MakeCart(40000, 4)},
      {(8 << 20) + 1, testing::MakeCart(5000, 5)},
      {Length - 3000, testing::MakeCart(3000, 6)}}},
};

// What the OS answers, so that a pass and a save go their other ways.
class Quirks : public OsFiles {
  public:
    // The file system knows no SEEK_DATA nor SEEK_HOLE.
    bool noSeekData = false;
    bool noUnnamedFiles = false;
    bool noAttributes = false;

    off_t Seek(int fd, off_t offset, int whence) override {
        return noSeekData && (whence == SEEK_DATA || whence == SEEK_HOLE)
                   ? Refuse(EINVAL)
                   : OsFiles::Seek(fd, offset, whence);
    }
    int OpenAt(int folder, const char* name, int flags, mode_t mode) override {
        return noUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE
                   ? Refuse(EOPNOTSUPP)
                   : OsFiles::OpenAt(folder, name, flags, mode);
    }
    int SetAttribute(int fd, const char* name, const void* value, size_t size) override {
        return noAttributes ? Refuse(EPERM) : OsFiles::SetAttribute(fd, name, value, size);
    }

  private:
    static int Refuse(int error) {
        errno = error;
        return -1;
    }
};

// Where a save of a sparse cart goes, and how it is made to go there.
struct SparseDestination {
    const char* name;
    // Makes what the destination needs and answers its path.
    std::function<std::string(const testing::TempDir&, const std::string& source)> prepare;
    std::function<void(Quirks&)> quirks = [](Quirks&) {};
    // Where the destination is not a regular file: what reading it gave.
    bool fifo = false;
};

std::vector<SparseDestination> SparseDestinations() {
    const auto other = [](const testing::TempDir& d, const std::string&) {
        testing::WriteFile(d.Path("other.gb"), testing::MakeCart(40000, 9));
        return d.Path("other.gb");
    };
    const auto newFile = [](const testing::TempDir& d, const std::string&) {
        return d.Path("saved.gb");
    };
    return {
        {"a new file", newFile},
        {"over another cart", other},
        {"over another cart through a named temporary file", other,
         [](Quirks& q) { q.noUnnamedFiles = true; }},
        {"over a hard-linked cart, in place",
         [other](const testing::TempDir& d, const std::string& s) {
             const std::string path = other(d, s);
             fs::create_hard_link(path, d.Path("twin.gb"));
             return path;
         }},
        {"onto the source", [](const testing::TempDir&, const std::string& s) { return s; }},
        // An attribute that the new file can't be given: written over in place.
        {"onto the source, over it in place",
         [](const testing::TempDir&, const std::string& s) {
             EXPECT_EQ(::setxattr(s.c_str(), "user.romwick", "kept", 4, 0), 0);
             return s;
         },
         [](Quirks& q) { q.noAttributes = true; }},
        {"without SEEK_DATA", newFile, [](Quirks& q) { q.noSeekData = true; }},
        {"into a FIFO, which gets the zeros",
         [](const testing::TempDir& d, const std::string&) {
             EXPECT_EQ(::mkfifo(d.Path("fifo").c_str(), 0644), 0);
             return d.Path("fifo");
         },
         [](Quirks&) {}, true},
    };
}

// Saves of a sparse cart, each to every kind of destination.
class SparseSaves : public CartFilesTest {
  protected:
    // For each destination: remake makes the source afresh, the cart is loaded
    // from it, retitled and planned, then saved; the file saved must be
    // expected, patched, and keep the source's holes.
    void SaveToEach(const std::function<void()>& remake,
                    const std::function<void(CartState&)>& plan, const Bytes& expected) {
        for (const SparseDestination& destination : SparseDestinations()) {
            SCOPED_TRACE(destination.name);
            for (const char* name : {"sparse.gb", "saved.gb", "other.gb", "twin.gb", "fifo"}) {
                fs::remove(dir.Path(name));
            }
            remake();
            LoadValues(cart, fields, source);
            fields.SetText(Field::CartName, "SPARSE");
            plan(cart);
            const std::string path = destination.prepare(dir, source);
            const std::uint64_t stored = testing::StoredBytes(source);

            // A FIFO's reader takes what the save writes into it.
            Bytes piped;
            std::thread reader;
            if (destination.fifo) {
                reader = std::thread([&] {
                    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                    std::vector<std::uint8_t> block(1 << 16);
                    ssize_t n;
                    while ((n = ::read(fd, block.data(), block.size())) > 0) {
                        piped.insert(piped.end(), block.begin(), block.begin() + n);
                    }
                    ::close(fd);
                });
            }
            Quirks quirks;
            destination.quirks(quirks);
            {
                const ScopedOsFiles installed(quirks);
                SaveCart(cart, fields, Answer(path));
            }
            if (reader.joinable()) {
                reader.join();
            }
            const Bytes saved = destination.fifo ? piped : testing::ReadFile(path);
            ExpectPatchedCopy(saved, expected);
            if (!destination.fifo && !quirks.noSeekData) {
                EXPECT_LE(testing::StoredBytes(path), stored + (256 << 10));
            }
        }
    }

    std::string source = dir.Path("sparse.gb");
};

class SparseCart : public SparseSaves, public ::testing::WithParamInterface<SparseCase> {
  protected:
    void SetUp() override {
        testing::WriteSparseFile(source, Length, GetParam().pieces);
        bytes = testing::SparseBytes(Length, GetParam().pieces);
    }
    void ExpectRead(const CartState& read) {
        EXPECT_TRUE(std::equal(read.CartImage.begin(), read.CartImage.end(), bytes.begin()));
        EXPECT_EQ(read.RestSum, testing::RestSumOf(bytes));
        EXPECT_EQ(read.FileLength, Length);
    }

    Bytes bytes;
};

TEST_P(SparseCart, IsReadWithOrWithoutSeekData) {
    const Deadline deadline;
    ExpectRead(ReadCart(source));
    LoadValues(cart, fields, source);
    ExpectRead(cart);

    Quirks quirks;
    quirks.noSeekData = true;
    const ScopedOsFiles installed(quirks);
    ExpectRead(ReadCart(source));
}

TEST_P(SparseCart, AnySaveOfItKeepsItsHoles) {
    const Deadline deadline;
    SaveToEach([this] { SetUp(); }, [](CartState&) {}, bytes);
}

// A pad of zeros is a hole where a hole of the source would be one: 4 MiB and a
// byte padded to 8 MiB takes no more room on disk than the source.
TEST_F(SparseSaves, APadOfZerosIsAHoleInAnySave) {
    const Deadline deadline;
    constexpr std::uint64_t length = (std::uint64_t{4} << 20) + 1;
    const std::vector<Piece> pieces = {{0, testing::MakeStartingCart(40000, 2)},
                                       {length - 1, {0x5A}}};
    Bytes expected = testing::SparseBytes(length, pieces);
    expected.resize(std::size_t{8} << 20, 0x00);
    SaveToEach([&] { testing::WriteSparseFile(source, length, pieces); },
               [](CartState& held) {
                   PadToROMSize(held, 0x00);
                   EXPECT_EQ(FieldByte(held.CartImage, HeaderField::ROMSize), 0x08);
               },
               expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SparseCart, ::testing::ValuesIn(SparseCases),
                         [](const auto& info) { return info.param.name; });

// Changes the cart's file once, as its rest is being read.
class ChangedWhileRead : public OsFiles {
  public:
    ChangedWhileRead(std::string path, std::function<void(const std::string&)> change)
        : path_(std::move(path)), change_(std::move(change)) {}
    ssize_t ReadAt(int fd, void* buffer, size_t count, off_t offset) override {
        if (change_ && offset >= static_cast<off_t>(ImageSize)) {
            change_(path_);
            change_ = {};
        }
        return OsFiles::ReadAt(fd, buffer, count, offset);
    }

  private:
    std::string path_;
    std::function<void(const std::string&)> change_;
};

TEST_F(CartFilesTest, AFileThatGrowsWhileReadIsRefused) {
    const std::string path = MakeCartFile("growing.gb", 98304);
    ChangedWhileRead growing(path, [](const std::string& p) {
        std::ofstream(p, std::ios::binary | std::ios::app) << "more";
    });
    const ScopedOsFiles installed(growing);
    EXPECT_EQ(ErrorOf([&] { WriteCart(cart, path, dir.Path("out.gb")); }),
              "'" + path + "' grew while it was read");
    EXPECT_FALSE(fs::exists(dir.Path("out.gb")));
}

TEST_F(CartFilesTest, AFileThatShrinksWhileReadEndsThere) {
    const std::string path = MakeCartFile("shrinking.gb", 98304);
    const Bytes bytes = testing::ReadFile(path);
    ChangedWhileRead shrinking(path, [](const std::string& p) { fs::resize_file(p, 40000); });
    const ScopedOsFiles installed(shrinking);
    const CartState read = ReadCart(path);
    EXPECT_EQ(read.FileLength, 40000u);
    EXPECT_EQ(read.RestSum, testing::RestSumOf(Bytes(bytes.begin(), bytes.begin() + 40000)));
}

} // namespace
} // namespace cart
