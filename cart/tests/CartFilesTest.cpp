#include "CartFiles.h"
#include "CartError.h"
#include "CheckValues.h"
#include "TestCarts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <map>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace cart {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::FakeFields;
using testing::ReadFile;
using testing::WriteFile;

std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const CartError& e) {
        return e.what();
    }
    return "no failure";
}

AskDestination Answer(const std::string& path, int* asked = nullptr) {
    return [path, asked]() -> std::optional<std::string> {
        if (asked) {
            ++*asked;
        }
        return path;
    };
}

class CartFilesTest : public ::testing::Test {
  protected:
    std::string MakeCartFile(const std::string& name, std::size_t size, std::uint32_t seed = 1) {
        const std::string path = dir.Path(name);
        WriteFile(path, testing::MakeCart(size, seed));
        return path;
    }

    // What a patched cart must be: the source with the image as its first block,
    // and check values that the console accepts.
    void ExpectPatchedCopy(const Bytes& saved, const Bytes& source) {
        ASSERT_EQ(saved.size(), source.size());
        const std::size_t head = std::min(source.size(), ImageSize);
        EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + head, cart.CartImage.begin()));
        EXPECT_TRUE(std::equal(saved.begin() + head, saved.end(), source.begin() + head));
        EXPECT_EQ(saved.at(ComplementOffset), testing::ConsoleComplement(saved));
        EXPECT_EQ(testing::StoredCheckSumOf(saved), testing::ConsoleCheckSum(saved));
    }

    testing::TempDir dir;
    CartState cart;
    FakeFields fields;
};

class LoadSizes : public CartFilesTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(LoadSizes, SumsOnlyTheBytesAfterTheFirstBlock) {
    const std::string path = MakeCartFile("sized.gb", GetParam());
    const Bytes bytes = ReadFile(path);
    LoadValues(cart, fields, path);

    EXPECT_EQ(cart.RestSum, testing::RestSumOf(bytes));
    EXPECT_EQ(cart.FileLength, GetParam());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + ImageSize, cart.CartImage.begin()));
    EXPECT_EQ(fields.Text(Field::CartFileName), path);
    EXPECT_EQ(fields.Text(Field::CartName), "ROMWICK TEST");
    EXPECT_EQ(fields.Text(Field::CartType), "128");
    EXPECT_EQ(fields.Text(Field::SGBType), "3");
    // Shown as stored, although MakeCart stores wrong ones.
    EXPECT_EQ(fields.Text(Field::Complement), std::to_string(bytes[ComplementOffset]));
    EXPECT_EQ(fields.Text(Field::CheckSum), std::to_string(testing::StoredCheckSumOf(bytes)));
    EXPECT_NE(bytes[ComplementOffset], testing::ConsoleComplement(bytes));

    const auto firstFields = fields.All();
    LoadValues(cart, fields, path);
    EXPECT_EQ(fields.All(), firstFields);
    EXPECT_EQ(cart.RestSum, testing::RestSumOf(bytes));
}

INSTANTIATE_TEST_SUITE_P(Carts, LoadSizes, ::testing::Values(32768, 40000, 65536, 1 << 20));

TEST_F(CartFilesTest, ACartWithRightValuesShowsTheSameAfterCalc) {
    Bytes bytes = testing::MakeCart(65536);
    bytes[ComplementOffset] = testing::ConsoleComplement(bytes);
    const std::uint16_t sum = testing::ConsoleCheckSum(bytes);
    bytes[CheckSumOffset] = static_cast<std::uint8_t>(sum >> 8);
    bytes[CheckSumOffset + 1] = static_cast<std::uint8_t>(sum);
    WriteFile(dir.Path("right.gb"), bytes);

    LoadValues(cart, fields, dir.Path("right.gb"));
    const auto loaded = fields.All();
    CalcValues(cart, fields);
    EXPECT_EQ(fields.All(), loaded);
}

TEST_F(CartFilesTest, AShortFileKeepsNothingOfThePreviousCart) {
    LoadValues(cart, fields, MakeCartFile("big.gb", 65536));
    // A file that ends where the header would begin.
    WriteFile(dir.Path("short.gb"), Bytes(HeaderOffset, 0x11));
    LoadValues(cart, fields, dir.Path("short.gb"));

    EXPECT_EQ(cart.RestSum, 0);
    EXPECT_EQ(cart.FileLength, HeaderOffset);
    EXPECT_EQ(cart.CartImage[HeaderOffset - 1], 0x11);
    EXPECT_TRUE(std::all_of(cart.CartImage.begin() + HeaderOffset, cart.CartImage.end(),
                            [](auto b) { return b == 0; }));
    EXPECT_EQ(fields.Text(Field::CartName), "");

    WriteFile(dir.Path("empty.gb"), {});
    LoadValues(cart, fields, dir.Path("empty.gb"));
    EXPECT_EQ(cart.FileLength, 0);
    EXPECT_EQ(cart.CartImage, Image{});
}

TEST_F(CartFilesTest, APathWithSpacesAndLettersLoadsAndSaves) {
    const std::string source = MakeCartFile("my cart \xC3\xA9t\xC3\xA9.gb", 40000);
    LoadValues(cart, fields, source);
    const std::string target = dir.Path("-patched \xE2\x98\x85.cgb");
    SaveCart(cart, fields, Answer(target));
    ExpectPatchedCopy(ReadFile(target), ReadFile(source));
}

struct BadPathCase {
    const char* name;
    std::string path; // below the test's folder, unless absolute
    std::string message;
};

void PrintTo(const BadPathCase& c, std::ostream* os) {
    *os << c.name;
}

class BadCartPath : public CartFilesTest, public ::testing::WithParamInterface<BadPathCase> {
  protected:
    void SetUp() override {
        ASSERT_EQ(::mkdir(dir.Path("folder").c_str(), 0755), 0);
        ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0644), 0);
        MakeCartFile("previous.gb", 40000);
    }
    std::string PathOf(const BadPathCase& c) {
        return c.path.empty() || c.path[0] == '/' ? c.path : dir.Path(c.path);
    }
};

TEST_P(BadCartPath, LoadFailsAndKeepsThePreviousCart) {
    LoadValues(cart, fields, dir.Path("previous.gb"));
    const CartState before = cart;
    auto shown = fields.All();

    const std::string path = PathOf(GetParam());
    EXPECT_EQ(ErrorOf([&] { LoadValues(cart, fields, path); }), GetParam().message);

    shown[Field::CartFileName] = path;
    EXPECT_EQ(fields.All(), shown);
    EXPECT_EQ(cart.CartImage, before.CartImage);
    EXPECT_EQ(cart.RestSum, before.RestSum);
    EXPECT_EQ(cart.FileLength, before.FileLength);
}

TEST_P(BadCartPath, SaveFromItFailsBeforeAskingForADestination) {
    LoadValues(cart, fields, dir.Path("previous.gb"));
    fields.SetText(Field::CartFileName, PathOf(GetParam()));

    int asked = 0;
    EXPECT_EQ(ErrorOf([&] { SaveCart(cart, fields, Answer(dir.Path("out.gb"), &asked)); }),
              GetParam().message);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(fs::exists(dir.Path("out.gb")));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, BadCartPath,
    ::testing::Values(BadPathCase{"MissingFile", "missing.gb", "File not found"},
                      BadPathCase{"MissingFolder", "nowhere/cart.gb", "Invalid filename"},
                      BadPathCase{"Empty", "", "Invalid filename"},
                      BadPathCase{"FileAsFolder", "previous.gb/cart.gb", "Invalid filename"},
                      BadPathCase{"TrailingSlash", "previous.gb/", "Invalid filename"},
                      BadPathCase{"TooLong", std::string(300, 'x') + ".gb", "Invalid filename"},
                      BadPathCase{"Folder", "folder", "I/O error 21"},
                      BadPathCase{"Fifo", "fifo", "I/O error 19"},
                      BadPathCase{"EndlessDevice", "/dev/zero", "I/O error 19"},
                      BadPathCase{"EmptyDevice", "/dev/null", "I/O error 19"}),
    [](const auto& info) { return info.param.name; });

TEST_F(CartFilesTest, SaveWithNothingLoadedOnlyCalculates) {
    int asked = 0;
    SaveCart(cart, fields, Answer(dir.Path("out.gb"), &asked));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(fields.Text(Field::Complement), "168");
    EXPECT_EQ(fields.Text(Field::CheckSum), "231");
}

TEST_F(CartFilesTest, SaveWithABadTypeTextAsksNothing) {
    LoadValues(cart, fields, MakeCartFile("cart.gb", 40000));
    fields.SetText(Field::CartType, "abc");
    int asked = 0;
    EXPECT_EQ(ErrorOf([&] { SaveCart(cart, fields, Answer(dir.Path("out.gb"), &asked)); }),
              "'abc' is not a valid integer value");
    EXPECT_EQ(asked, 0);
}

class SaveSizes : public CartFilesTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(SaveSizes, WritesTheImageThenTheSourceTail) {
    const std::string source = MakeCartFile("source.gb", GetParam());
    const Bytes original = ReadFile(source);
    LoadValues(cart, fields, source);
    fields.SetText(Field::CartName, "PATCHED");
    fields.SetText(Field::CartType, "0");
    fields.SetText(Field::SGBType, "0");
    SaveCart(cart, fields, Answer(dir.Path("saved.gb")));

    const Bytes saved = ReadFile(dir.Path("saved.gb"));
    ExpectPatchedCopy(saved, original);
    EXPECT_EQ(saved[CartTypeOffset], 0);
    EXPECT_EQ(TitleText(cart.CartImage), "PATCHED");
    EXPECT_EQ(ReadFile(source), original);
    EXPECT_EQ(fields.Text(Field::CartFileName), source);
}

INSTANTIATE_TEST_SUITE_P(Carts, SaveSizes, ::testing::Values(32768, 40000, 1 << 20));

TEST_F(CartFilesTest, CancellingTheSaveWritesNothingAndClosesTheSource) {
    const std::string source = MakeCartFile("source.gb", 40000);
    LoadValues(cart, fields, source);
    const std::size_t openBefore = testing::OpenFileCount();
    SaveCart(cart, fields, [] { return std::nullopt; });
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Root()), fs::directory_iterator()), 1);
    EXPECT_EQ(testing::OpenFileCount(), openBefore);
}

TEST_F(CartFilesTest, GetCheckSumReadsNothingWhileNoCartIsLoaded) {
    // Even a file named "?" is not read: the name means that nothing is loaded.
    const fs::path before = fs::current_path();
    fs::current_path(dir.Root());
    WriteFile("?", Bytes(40000, 1));
    EXPECT_EQ(GetCheckSum(fields), 0);
    fs::current_path(before);
}

TEST_F(CartFilesTest, SavingTwiceGivesTwoEqualFiles) {
    LoadValues(cart, fields, MakeCartFile("source.gb", 65536));
    fields.SetText(Field::CartName, "TWICE");
    SaveCart(cart, fields, Answer(dir.Path("one.gb")));
    SaveCart(cart, fields, Answer(dir.Path("two.gb")));
    EXPECT_EQ(ReadFile(dir.Path("one.gb")), ReadFile(dir.Path("two.gb")));
}

class SaveOntoSource : public CartFilesTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SaveOntoSource, LeavesThePatchedCartInPlace) {
    const std::string source = MakeCartFile("cart.gb", 1 << 20);
    ASSERT_EQ(::chmod(source.c_str(), 0640), 0);
    const Bytes original = ReadFile(source);
    ASSERT_EQ(::symlink("cart.gb", dir.Path("link.gb").c_str()), 0);
    ASSERT_EQ(::link(source.c_str(), dir.Path("hard.gb").c_str()), 0);
    const std::string picked = GetParam();
    const std::string answer =
        picked == "relative" ? fs::relative(source).string() : dir.Path(picked);
    const std::string landed = picked == "hard.gb" ? dir.Path("hard.gb") : source;

    LoadValues(cart, fields, source);
    fields.SetText(Field::CartName, "IN PLACE");
    SaveCart(cart, fields, Answer(answer));

    ExpectPatchedCopy(ReadFile(landed), original);
    EXPECT_EQ(fs::status(landed).permissions(), fs::perms(0640));
    EXPECT_TRUE(fs::is_symlink(dir.Path("link.gb")));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Root()), fs::directory_iterator()), 3)
        << "no temporary file stays behind";
}

INSTANTIATE_TEST_SUITE_P(Names, SaveOntoSource,
                         ::testing::Values("cart.gb", "relative", "link.gb", "hard.gb"));

TEST_F(CartFilesTest, AnUnwritableDestinationIsRefused) {
    const std::string source = MakeCartFile("source.gb", 40000);
    WriteFile(dir.Path("locked.gb"), Bytes(10, 1));
    ASSERT_EQ(::chmod(dir.Path("locked.gb").c_str(), 0444), 0);
    ASSERT_EQ(::chmod(source.c_str(), 0444), 0);
    const Bytes original = ReadFile(source);
    LoadValues(cart, fields, source);

    testing::AsPlainUser plainUser;
    EXPECT_EQ(ErrorOf([&] { SaveCart(cart, fields, Answer(dir.Path("locked.gb"))); }),
              "File access denied");
    EXPECT_EQ(ErrorOf([&] { SaveCart(cart, fields, Answer(source)); }), "File access denied");
    EXPECT_EQ(ReadFile(dir.Path("locked.gb")), Bytes(10, 1));
    EXPECT_EQ(ReadFile(source), original);
}

TEST_F(CartFilesTest, ACartInAReadOnlyFolderLoadsButIsNotSavedThere) {
    const std::string folder = dir.Path("-read only");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string source = folder + "/cart.gb";
    WriteFile(source, testing::MakeCart(40000));
    const Bytes original = ReadFile(source);
    // The cart itself, the saver's own, may be written; the folder, where a save
    // onto it must go, not.
    ASSERT_EQ(::chmod(source.c_str(), 0666), 0);
    testing::GiveToPlainUser(source);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

    testing::AsPlainUser plainUser;
    LoadValues(cart, fields, source);
    EXPECT_EQ(fields.Text(Field::CartName), "ROMWICK TEST");
    EXPECT_EQ(ErrorOf([&] { SaveCart(cart, fields, Answer(source)); }), "File access denied");
    EXPECT_EQ(ErrorOf([&] { SaveCart(cart, fields, Answer(folder + "/new.gb")); }),
              "File access denied");
    EXPECT_EQ(ReadFile(source), original);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// What a plain create gives a new file.
const mode_t CreateMode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}();

struct DestinationCase {
    const char* name;
    // Makes what is there before the save, in the test's folder.
    void (*prepare)(const testing::TempDir& dir);
    std::string answer;    // below the test's folder, unless absolute
    std::string message{}; // empty when the save succeeds
    // The names that must hold the patched cart after the save, or, after a
    // failure, what they held before; every other file stays as it was.
    std::vector<std::string> patched{};
    std::optional<mode_t> mode{}; // of the answer afterwards
    bool asPlainUser = false;
    bool rootOnly = false;    // needs a file that belongs to someone else
    bool inTestGroup = false; // the plain user is a member of TestGroup()
    // What else must hold after the save, of the answer.
    void (*check)(const std::string& answer) = nullptr;
};

// Ids that no account has, for a group and a third user that the tests make
// up; files may belong to them all the same.
template <typename Lookup> unsigned FreeId(Lookup taken) {
    unsigned id = 61000;
    while (taken(id)) {
        ++id;
    }
    return id;
}
gid_t TestGroup() {
    static const gid_t group = FreeId([](unsigned id) { return ::getgrgid(id) != nullptr; });
    return group;
}
uid_t OtherUser() {
    static const uid_t user = FreeId([](unsigned id) { return ::getpwuid(id) != nullptr; });
    return user;
}

void SetOwner(const std::string& path, uid_t owner, gid_t group) {
    ASSERT_EQ(::lchown(path.c_str(), owner, group), 0) << path;
}

// 81 letters of three bytes and an ending: the longest name Linux allows.
const std::string LongName = [] {
    std::string name;
    for (int i = 0; i < 81; ++i) {
        name += "\xE6\xBC\xA2";
    }
    return name + "-romwick.gbc";
}();

// A sticky folder that everyone may write, as the system's temporary folder is.
void MakeSharedFolder(const testing::TempDir& dir) {
    ASSERT_EQ(::mkdir(dir.Path("share").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(dir.Path("share").c_str(), 01777), 0);
}

// Binds from onto the file onto, or skips the test where it can't.
void BindMount(const std::string& from, const std::string& onto) {
    if (::mount(from.c_str(), onto.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "cannot bind-mount a file here: " << std::strerror(errno);
    }
}

void PrintTo(const DestinationCase& c, std::ostream* os) {
    *os << c.name;
}

void WriteOld(const std::string& path, mode_t mode) {
    // Longer than the carts saved over it, so that a tail of it would show.
    WriteFile(path, Bytes(100000, 0x55));
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

struct Entry {
    bool link = false;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    Bytes bytes;                                   // of a regular file
    std::map<std::string, std::string> attributes; // of a regular file; an ACL is one
};

std::map<std::string, std::string> AttributesOf(const std::string& path) {
    std::map<std::string, std::string> attributes;
    std::string names(65536, '\0');
    const ssize_t length = ::listxattr(path.c_str(), names.data(), names.size());
    EXPECT_GE(length, 0) << path;
    for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(&names[at])) + 1) {
        std::string value(65536, '\0');
        const ssize_t size = ::getxattr(path.c_str(), &names[at], value.data(), value.size());
        EXPECT_GE(size, 0) << path;
        value.resize(static_cast<std::size_t>(std::max<ssize_t>(size, 0)));
        attributes[&names[at]] = value;
    }
    return attributes;
}

// Everything below root, by name relative to it, links not followed.
std::map<std::string, Entry> Listing(const fs::path& root) {
    std::map<std::string, Entry> entries;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        struct stat status {};
        EXPECT_EQ(::lstat(item.path().c_str(), &status), 0);
        Entry& entry = entries[item.path().lexically_relative(root).string()];
        entry.link = S_ISLNK(status.st_mode);
        entry.owner = status.st_uid;
        entry.group = status.st_gid;
        entry.mode = status.st_mode & 07777;
        if (S_ISREG(status.st_mode)) {
            entry.bytes = ReadFile(item.path().string());
            entry.attributes = AttributesOf(item.path().string());
        }
    }
    return entries;
}

class SaveDestination : public CartFilesTest,
                        public ::testing::WithParamInterface<DestinationCase> {
  protected:
    void TearDown() override {
        // Mounts first, so that the folder can be removed at all.
        std::ifstream mounts("/proc/self/mountinfo");
        for (std::string line; std::getline(mounts, line);) {
            std::istringstream fields(line);
            std::string id, parent, device, root, point;
            fields >> id >> parent >> device >> root >> point;
            if (point.starts_with(dir.Root().string() + "/")) {
                EXPECT_EQ(::umount2(point.c_str(), MNT_DETACH), 0) << point;
            }
        }
        // So that the folder can be removed by a user who is not root.
        for (const auto& item : fs::recursive_directory_iterator(dir.Root())) {
            if (item.is_directory()) {
                fs::permissions(item.path(), fs::perms::all);
            }
        }
    }
};

TEST_P(SaveDestination, GetsTheCartOrStaysAsItWas) {
    const DestinationCase& c = GetParam();
    if (c.rootOnly && ::geteuid() != 0) {
        GTEST_SKIP() << "only root can make a file that belongs to someone else";
    }
    const std::string source = MakeCartFile("source.gb", 40000);
    c.prepare(dir);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    const std::string answer = c.answer[0] == '/' ? c.answer : dir.Path(c.answer);
    LoadValues(cart, fields, source);
    fields.SetText(Field::CartName, "DESTINED");
    const auto before = Listing(dir.Root());
    const std::size_t openBefore = testing::OpenFileCount();

    std::optional<testing::AsPlainUser> plainUser;
    if (c.asPlainUser) {
        plainUser.emplace(c.inTestGroup ? std::vector<gid_t>{TestGroup()} : std::vector<gid_t>{});
    }
    // "%s" in a message stands for the answer.
    std::string message = c.message.empty() ? "no failure" : c.message;
    if (const std::size_t at = message.find("%s"); at != std::string::npos) {
        message.replace(at, 2, answer);
    }
    EXPECT_EQ(ErrorOf([&] { SaveCart(cart, fields, Answer(answer)); }), message);
    plainUser.reset();

    EXPECT_EQ(testing::OpenFileCount(), openBefore) << "a file was left open";
    const auto after = Listing(dir.Root());
    const bool saved = c.message.empty();
    const auto isPatched = [&](const std::string& name) {
        return saved && std::find(c.patched.begin(), c.patched.end(), name) != c.patched.end();
    };
    for (const auto& [name, entry] : after) {
        SCOPED_TRACE(name);
        if (isPatched(name)) {
            ExpectPatchedCopy(entry.bytes, before.at("source.gb").bytes);
        }
        if (!before.count(name)) {
            EXPECT_TRUE(isPatched(name)) << "a temporary file stayed behind";
            continue;
        }
        const Entry& old = before.at(name);
        EXPECT_EQ(entry.link, old.link);
        EXPECT_EQ(entry.owner, old.owner);
        EXPECT_EQ(entry.group, old.group);
        EXPECT_EQ(entry.mode, old.mode) << std::oct << entry.mode << " was " << old.mode;
        EXPECT_EQ(entry.attributes, old.attributes);
        if (!isPatched(name)) {
            EXPECT_TRUE(entry.bytes == old.bytes) << "changed";
        }
    }
    for (const auto& [name, entry] : before) {
        EXPECT_TRUE(after.count(name)) << name << " is gone";
    }
    for (const std::string& name : c.patched) {
        EXPECT_TRUE(after.count(name)) << name << " is missing";
    }
    if (c.mode) {
        EXPECT_EQ(fs::status(answer).permissions(), fs::perms(*c.mode));
    }
    if (c.check) {
        c.check(answer);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SaveDestination,
    ::testing::Values(
        DestinationCase{.name = "NewFile",
                        .prepare = [](const auto&) {},
                        .answer = "new.gb",
                        .patched = {"new.gb"},
                        .mode = CreateMode},
        DestinationCase{.name = "ExistingFile",
                        .prepare = [](const auto& dir) { WriteOld(dir.Path("old.gb"), 0640); },
                        .answer = "old.gb",
                        .patched = {"old.gb"},
                        .mode = 0640},
        // The link stays a link; what it names gets the cart.
        DestinationCase{.name = "Symlink",
                        .prepare =
                            [](const auto& dir) {
                                WriteOld(dir.Path("old.gb"), 0640);
                                ASSERT_EQ(::symlink("old.gb", dir.Path("link.gb").c_str()), 0);
                            },
                        .answer = "link.gb",
                        .patched = {"old.gb"},
                        .mode = 0640},
        // Written through, as a plain create would.
        DestinationCase{.name = "LinkToNothing",
                        .prepare =
                            [](const auto& dir) {
                                ASSERT_EQ(::symlink("new.gb", dir.Path("link.gb").c_str()), 0);
                            },
                        .answer = "link.gb",
                        .patched = {"new.gb"},
                        .mode = CreateMode},
        // Written in place, so that both names see the new cart.
        DestinationCase{
            .name = "TwoHardLinks",
            .prepare =
                [](const auto& dir) {
                    WriteOld(dir.Path("old.gb"), 0640);
                    ASSERT_EQ(::link(dir.Path("old.gb").c_str(), dir.Path("twin.gb").c_str()), 0);
                },
            .answer = "old.gb",
            .patched = {"old.gb", "twin.gb"},
            .mode = 0640},
        // No file can be made beside it, but it may be written.
        DestinationCase{.name = "WritableFileInReadOnlyFolder",
                        .prepare =
                            [](const auto& dir) {
                                ASSERT_EQ(::mkdir(dir.Path("locked").c_str(), 0755), 0);
                                WriteOld(dir.Path("locked/old.gb"), 0666);
                                testing::GiveToPlainUser(dir.Path("locked/old.gb"));
                                ASSERT_EQ(::chmod(dir.Path("locked").c_str(), 0555), 0);
                            },
                        .answer = "locked/old.gb",
                        .patched = {"locked/old.gb"},
                        .mode = 0666,
                        .asPlainUser = true},
        // A rename alone would succeed in the writable folder, yet the file is not to be written.
        DestinationCase{.name = "ReadOnlyFile",
                        .prepare =
                            [](const auto& dir) {
                                WriteOld(dir.Path("old.gb"), 0444);
                                testing::GiveToPlainUser(dir.Path("old.gb"));
                            },
                        .answer = "old.gb",
                        .message = "File access denied",
                        .patched = {"old.gb"},
                        .mode = 0444,
                        .asPlainUser = true},
        // Written in place, so that it stays its owner's.
        DestinationCase{.name = "AnotherUsersFile",
                        .prepare = [](const auto& dir) { WriteOld(dir.Path("old.gb"), 0666); },
                        .answer = "old.gb",
                        .patched = {"old.gb"},
                        .mode = 0666,
                        .asPlainUser = true,
                        .rootOnly = true},
        // A new file would be of the saver's group; one the saver is in is given to it.
        DestinationCase{.name = "GroupOfTheSaver",
                        .prepare =
                            [](const auto& dir) {
                                WriteOld(dir.Path("old.gb"), 0660);
                                SetOwner(dir.Path("old.gb"), 65534, TestGroup());
                            },
                        .answer = "old.gb",
                        .patched = {"old.gb"},
                        .mode = 0660,
                        .asPlainUser = true,
                        .rootOnly = true,
                        .inTestGroup = true},
        // One the saver is not in, only a write in place keeps.
        DestinationCase{.name = "GroupTheSaverIsNotIn",
                        .prepare =
                            [](const auto& dir) {
                                WriteOld(dir.Path("old.gb"), 0660);
                                SetOwner(dir.Path("old.gb"), 65534, TestGroup());
                            },
                        .answer = "old.gb",
                        .patched = {"old.gb"},
                        .mode = 0660,
                        .asPlainUser = true,
                        .rootOnly = true},
        DestinationCase{.name = "SetGroupId",
                        .prepare =
                            [](const auto& dir) {
                                WriteOld(dir.Path("old.gb"), 0660);
                                SetOwner(dir.Path("old.gb"), 65534, TestGroup());
                                ASSERT_EQ(::chmod(dir.Path("old.gb").c_str(), 02770), 0);
                            },
                        .answer = "old.gb",
                        .patched = {"old.gb"},
                        .mode = 02770,
                        .asPlainUser = true,
                        .rootOnly = true,
                        .inTestGroup = true},
        DestinationCase{.name = "AclAndUserAttribute",
                        .prepare =
                            [](const auto& dir) {
                                const std::string old = dir.Path("old.gb");
                                WriteOld(old, 0640);
                                testing::GiveToPlainUser(old);
                                ASSERT_EQ(::setxattr(old.c_str(), "user.romwick", "kept", 4, 0), 0);
                                const std::string acl =
                                    "setfacl -m u:" + std::to_string(OtherUser()) +
                                    ":rw,g::r -- '" + old + "'";
                                ASSERT_EQ(std::system(acl.c_str()), 0) << acl;
                            },
                        .answer = "old.gb",
                        .patched = {"old.gb"},
                        .asPlainUser = true,
                        .rootOnly = true},
        // The new file gets no ACL of the folder's that the old file lacked.
        DestinationCase{.name = "FolderWithDefaultAcl",
                        .prepare =
                            [](const auto& dir) {
                                ASSERT_EQ(::mkdir(dir.Path("acl").c_str(), 0755), 0);
                                WriteOld(dir.Path("acl/old.gb"), 0640);
                                const std::string acl =
                                    "setfacl -d -m u:" + std::to_string(OtherUser()) + ":rw -- '" +
                                    dir.Path("acl") + "'";
                                ASSERT_EQ(std::system(acl.c_str()), 0) << acl;
                            },
                        .answer = "acl/old.gb",
                        .patched = {"acl/old.gb"},
                        .mode = 0640},
        // Root saving a plain user's loaded cart leaves it hers, and hers to open.
        DestinationCase{.name = "AnotherUsersLoadedCartSavedByRoot",
                        .prepare =
                            [](const auto& dir) {
                                ASSERT_EQ(::chmod(dir.Path("source.gb").c_str(), 0600), 0);
                                testing::GiveToPlainUser(dir.Path("source.gb"));
                            },
                        .answer = "source.gb",
                        .patched = {"source.gb"},
                        .mode = 0600,
                        .rootOnly = true,
                        .check =
                            [](const std::string& answer) {
                                testing::AsPlainUser owner;
                                EXPECT_NO_THROW(ReadFile(answer));
                            }},
        // A plain user's save onto root's cart can only write it in place.
        DestinationCase{
            .name = "AnotherUsersLoadedCart",
            .prepare =
                [](const auto& dir) { ASSERT_EQ(::chmod(dir.Path("source.gb").c_str(), 0666), 0); },
            .answer = "source.gb",
            .patched = {"source.gb"},
            .mode = 0666,
            .asPlainUser = true,
            .rootOnly = true},
        DestinationCase{.name = "LongestNameOverAFile",
                        .prepare = [](const auto& dir) { WriteOld(dir.Path(LongName), 0640); },
                        .answer = LongName,
                        .patched = {LongName},
                        .mode = 0640},
        DestinationCase{.name = "LongestNameNew",
                        .prepare = [](const auto&) {},
                        .answer = LongName,
                        .patched = {LongName},
                        .mode = CreateMode},
        // Another user's files under names a save might use, one of them a link
        // to the saver's own cart, neither followed nor in the way.
        DestinationCase{.name = "PlantedTempNamesInASharedFolder",
                        .prepare =
                            [](const auto& dir) {
                                MakeSharedFolder(dir);
                                WriteOld(dir.Path("share/cart.gb"), 0644);
                                testing::GiveToPlainUser(dir.Path("share/cart.gb"));
                                WriteOld(dir.Path("victim.gb"), 0644);
                                testing::GiveToPlainUser(dir.Path("victim.gb"));
                                const std::string planted = dir.Path("share/.cart.gb.romwick-save");
                                WriteOld(planted, 0644);
                                SetOwner(planted, OtherUser(), OtherUser());
                                const std::string link =
                                    dir.Path("share/.cart.gb.AAAAAA.romwick-save");
                                ASSERT_EQ(::symlink("../victim.gb", link.c_str()), 0);
                                SetOwner(link, OtherUser(), OtherUser());
                            },
                        .answer = "share/cart.gb",
                        .patched = {"share/cart.gb"},
                        .mode = 0644,
                        .asPlainUser = true,
                        .rootOnly = true},
        DestinationCase{
            .name = "AnotherUsersLinkInASharedFolder",
            .prepare =
                [](const auto& dir) {
                    MakeSharedFolder(dir);
                    WriteOld(dir.Path("victim.gb"), 0644);
                    testing::GiveToPlainUser(dir.Path("victim.gb"));
                    const std::string link = dir.Path("share/cart.gb");
                    ASSERT_EQ(::symlink("../victim.gb", link.c_str()), 0);
                    SetOwner(link, OtherUser(), OtherUser());
                },
            .answer = "share/cart.gb",
            .message = "'%s' is a link that another user made in a shared folder, and is not "
                       "followed",
            .asPlainUser = true,
            .rootOnly = true},
        DestinationCase{.name = "OwnLinkInASharedFolder",
                        .prepare =
                            [](const auto& dir) {
                                MakeSharedFolder(dir);
                                WriteOld(dir.Path("victim.gb"), 0644);
                                testing::GiveToPlainUser(dir.Path("victim.gb"));
                                const std::string link = dir.Path("share/cart.gb");
                                ASSERT_EQ(::symlink("../victim.gb", link.c_str()), 0);
                                testing::GiveToPlainUser(link);
                            },
                        .answer = "share/cart.gb",
                        .patched = {"victim.gb"},
                        .mode = 0644,
                        .asPlainUser = true,
                        .rootOnly = true},
        // No rename can replace a mount point: the cart is written into it.
        DestinationCase{.name = "BindMountedFile",
                        .prepare =
                            [](const auto& dir) {
                                WriteOld(dir.Path("old.gb"), 0640);
                                WriteOld(dir.Path("bound.gb"), 0604);
                                BindMount(dir.Path("bound.gb"), dir.Path("old.gb"));
                            },
                        .answer = "old.gb",
                        .patched = {"old.gb", "bound.gb"},
                        .mode = 0604,
                        .rootOnly = true},
        DestinationCase{
            .name = "BindMountedLoadedCart",
            .prepare =
                [](const auto& dir) {
                    testing::WriteFile(dir.Path("bound.gb"), testing::MakeCart(40000, 3));
                    BindMount(dir.Path("bound.gb"), dir.Path("source.gb"));
                },
            .answer = "source.gb",
            .message = "'%s' is a mount point, which the loaded cart can't be saved onto",
            .rootOnly = true},
        DestinationCase{.name = "FullDevice",
                        .prepare = [](const auto&) {},
                        .answer = "/dev/full",
                        .message = "I/O error 28"},
        DestinationCase{.name = "MissingFolder",
                        .prepare = [](const auto&) {},
                        .answer = "none/new.gb",
                        .message = "Invalid filename"},
        DestinationCase{
            .name = "Folder",
            .prepare =
                [](const auto& dir) { ASSERT_EQ(::mkdir(dir.Path("folder").c_str(), 0755), 0); },
            .answer = "folder",
            .message = "I/O error 21"}),
    [](const auto& info) { return info.param.name; });

TEST(IoFailure, CarriesTheOsCode) {
    CartState cart;
    FakeFields fields;
    try {
        LoadValues(cart, fields, "/nonexistent-romwick-cart.gb");
        FAIL() << "no failure";
    } catch (const CartIoError& e) {
        EXPECT_EQ(e.Code(), ENOENT);
        EXPECT_EQ(std::string(e.what()), "File not found");
    }
}

} // namespace
} // namespace cart
