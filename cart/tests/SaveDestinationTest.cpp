// Saves onto every kind of destination: new and existing files, links, files
// of other users and groups, attributes and ACLs, shared folders, mount points,
// and destinations that can't be written. Each must get the cart, or stay as it
// was, and keep what it has.

#include "CartError.h"
#include "CartFiles.h"
#include "CartFilesFixture.h"
#include "CartPadding.h"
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
using testing::ReadFile;
using testing::WriteFile;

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

// A group and a third user that the tests make up.
gid_t TestGroup() {
    return testing::UnusedGroup();
}
uid_t OtherUser() {
    return testing::UnusedUser();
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

// The test's source, 40000 bytes, pads to the next ROM size: 64 KiB, code $01.
constexpr std::size_t SourceLength = 40000;
constexpr std::size_t PaddedLength = 65536;
constexpr std::uint8_t PaddedROMSizeCode = 0x01;

class SaveDestination : public CartFilesTest,
                        public ::testing::WithParamInterface<DestinationCase> {
  protected:
    // How the cart is saved: as loaded or padded, by the window's save or by a
    // patch, which reads the cart as it saves it.
    enum class Save { Window, WindowPadded, PatchPadded };
    void SaveAndCheck(Save save);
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

// Saves the loaded cart, padded first where the save pads, to the case's
// answer, and checks every file in the folder afterwards.
void SaveDestination::SaveAndCheck(Save save) {
    const bool padded = save != Save::Window;
    const DestinationCase& c = GetParam();
    if (c.rootOnly && ::geteuid() != 0) {
        GTEST_SKIP() << "only root can make a file that belongs to someone else";
    }
    const std::string source = MakeCartFile("source.gb", SourceLength);
    c.prepare(dir);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    const std::string answer = c.answer[0] == '/' ? c.answer : dir.Path(c.answer);
    LoadValues(cart, fields, source);
    fields.SetText(Field::CartName, "DESTINED");
    if (padded) {
        PadToROMSize(cart);
    }
    const auto before = Listing(dir.Root());
    // The source as a padded save must write it: its fill up to the next ROM size.
    Bytes expected = before.at("source.gb").bytes;
    if (padded) {
        expected.resize(PaddedLength, DefaultPadFill);
    }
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
    EXPECT_EQ(ErrorOf([&] {
                  if (save != Save::PatchPadded) {
                      SaveCart(cart, fields, Answer(answer));
                      return;
                  }
                  cart = PatchCart(source, answer, [](CartState& read) {
                      StoreTitle(read.CartImage, TitleFromText("DESTINED"));
                      PadToROMSize(read);
                      StoreCheckValues(read);
                  });
              }),
              message);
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
            ExpectPatchedCopy(entry.bytes, expected);
            if (padded) {
                EXPECT_EQ(entry.bytes.at(ROMSizeOffset), PaddedROMSizeCode);
            }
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

TEST_P(SaveDestination, GetsTheCartOrStaysAsItWas) {
    SaveAndCheck(Save::Window);
}

// Padding changes the length, and every way of saving writes it with the
// guarantees of a plain save.
TEST_P(SaveDestination, GetsThePaddedCartOrStaysAsItWas) {
    SaveAndCheck(Save::WindowPadded);
}

TEST_P(SaveDestination, GetsThePaddedCartByAPatchOrStaysAsItWas) {
    SaveAndCheck(Save::PatchPadded);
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

} // namespace
} // namespace cart
