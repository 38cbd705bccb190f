// Saves that meet: two patches of one cart at once must each build on the
// other or be refused, never lose an edit and say they succeeded; and the
// clean-up of what killed saves left passes by a live save's file.

#include "CartError.h"
#include "CartFiles.h"
#include "CartImage.h"
#include "CheckValues.h"
#include "NoUnnamedFiles.h"
#include "OsFiles.h"
#include "TestCarts.h"
#include "TestProcesses.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cart {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

constexpr int Rounds = 100;
// The parent tells the second edit by this value alone, so it has to differ from the type that
// MakeCart gives the cart.
constexpr std::uint8_t PatchedType = 192;
// What a child that saved, or was refused, exits with.
constexpr int Saved = 0;
// Any exit that is neither of these two fails the round, as the 2 for a CartError with another
// message does.
constexpr int Refused = 1;

using testing::NoUnnamedFiles;

struct MeetingCase {
    const char* name;
    bool namedTemp = false;
    // The cart is root's, open to all, and saved by a plain user: in place.
    bool inPlace = false;
    // On a FAT file system mounted for the test.
    bool onFat = false;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of MeetingCase.
void PrintTo(const MeetingCase& c, std::ostream* os) {
    *os << c.name;
}

// One of the two edits, in a child: Saved, Refused with the message that
// says why, or anything else for a failure of another kind.
pid_t StartPatch(const MeetingCase& c, const std::string& path, bool title, testing::Gate& gate) {
    return testing::StartChild(
        [&] {
            // Declared before the scope that is handed it, so that it outlives that scope: locals
            // go in reverse order.
            NoUnnamedFiles noUnnamedFiles;
            std::optional<ScopedOsFiles> installed;
            if (c.namedTemp) {
                installed.emplace(noUnnamedFiles);
            }
            // Taken on inside the child, so that the parent stays root and can write the cart anew
            // for the next round.
            std::optional<testing::AsPlainUser> plainUser;
            if (c.inPlace) {
                plainUser.emplace();
            }
            try {
                PatchCart(path, path, [&](CartState& cart) {
                    if (title) {
                        StoreTitle(cart.CartImage, TitleFromText("A"));
                    } else {
                        // The type lies in other header bytes than the title, so one file can show
                        // both edits.
                        StoreField(cart.CartImage, HeaderField::CartType, PatchedType);
                    }
                    // Has to follow the edit, since title and type are among the bytes that the
                    // checksums cover.
                    StoreCheckValues(cart);
                });
                return Saved;
            } catch (const CartError& e) {
                const std::string changed =
                    "'" + path + "' changed while it was being saved; nothing was written";
                // Compares the whole message, so a refusal for any other reason, such as a failed
                // open, exits with 2 and is not taken for the expected one.
                return e.what() == changed ? Refused : 2;
            }
        },
        {}, &gate);
}

// A FAT file system in a file, mounted on a folder of dir for as long as it lives.
class FatMount {
  public:
    explicit FatMount(const testing::TempDir& dir) : point_(dir.Path("fat")) {
        image_ = dir.Path("fat.img");
        fs::create_directory(point_);
        std::ofstream(image_).close();
        // mkfs.vfat is given no size and takes the file's own: 16 << 20 is 16,777,216 bytes, or 16
        // MiB.
        fs::resize_file(image_, 16 << 20);
        const std::string make = "mkfs.vfat -q '" + image_ + "' >/dev/null 2>&1";
        // FAT stores no Unix permissions; umask=0 makes the mount show its files as open to all.
        const std::string mount = "mount -o loop,umask=0 '" + image_ + "' '" + point_ + "'";
        // The mount is tried only if the formatting succeeded. A failure of either leaves mounted_
        // false, which the test turns into a skip.
        mounted_ = std::system(make.c_str()) == 0 && std::system(mount.c_str()) == 0;
    }
    // Has to run before the temporary folder is removed, so a FatMount is declared after its
    // TempDir. MNT_DETACH takes the mount out of the tree even while something still uses it.
    ~FatMount() {
        if (mounted_) {
            ::umount2(point_.c_str(), MNT_DETACH);
        }
    }
    bool Mounted() const { return mounted_; }
    const std::string& Point() const { return point_; }

  private:
    std::string image_;
    std::string point_;
    bool mounted_ = false;
};

// Why a FAT file system can't be had here, or nothing.
std::string WhyNoFat() {
    if (::geteuid() != 0) {
        return "only root can mount a file system";
    }
    std::ifstream systems("/proc/filesystems");
    const std::string listed{std::istreambuf_iterator<char>(systems), {}};
    // A file system that needs a block device has an empty first column, hence the leading tab;
    // tab and newline together keep a longer name from matching. A list that can't be read is
    // empty and counts as no vfat.
    if (listed.find("\tvfat\n") == std::string::npos) {
        return "the kernel has no vfat";
    }
    if (std::system("command -v mkfs.vfat >/dev/null 2>&1") != 0) {
        return "mkfs.vfat (dosfstools) is not installed";
    }
    return "";
}

class TwoPatchesAtOnce : public ::testing::TestWithParam<MeetingCase> {};

TEST_P(TwoPatchesAtOnce, EndWithBothEditsOrOneAndARefusal) {
    const MeetingCase& c = GetParam();
    if (c.inPlace && ::geteuid() != 0) {
        GTEST_SKIP() << "only root can make a cart that belongs to someone else";
    }
    testing::TempDir dir;
    std::optional<FatMount> fat;
    if (c.onFat) {
        if (const std::string why = WhyNoFat(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        fat.emplace(dir);
        if (!fat->Mounted()) {
            GTEST_SKIP() << "the FAT image could not be made or mounted";
        }
    }
    const std::string path = (c.onFat ? fat->Point() : dir.Root().string()) + "/cart.gb";
    const Bytes original = testing::MakeCart(65536, 5);
    int both = 0;
    int refused = 0;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        // Puts the unedited bytes back each round; an edit left from the round before would
        // otherwise pass for a new one.
        testing::WriteFile(path, original);
        if (c.inPlace) {
            fs::permissions(path, fs::perms(0666));
        }
        testing::Gate gate;
        const pid_t titled = StartPatch(c, path, true, gate);
        const pid_t typed = StartPatch(c, path, false, gate);
        // Opened once both children are started, so that neither gets a head start while the other
        // is still being created.
        gate.Open();
        // Both exits are awaited before the file is read, so no save is still writing to it.
        const int titledStatus = testing::WaitChild(titled);
        const int typedStatus = testing::WaitChild(typed);

        const Bytes saved = testing::ReadFile(path);
        ASSERT_EQ(saved.size(), original.size());
        // The zero after the letter tells the stored title "A" from a longer one that begins with
        // A.
        const bool hasTitle = saved[TitleOffset] == 'A' && saved[TitleOffset + 1] == 0;
        const bool hasType = saved[CartTypeOffset] == PatchedType;
        // Checked whoever won: one save's edit beside the other's checksum would show here.
        EXPECT_EQ(testing::StoredCheckSumOf(saved), testing::ConsoleCheckSum(saved));
        if (titledStatus == Saved && typedStatus == Saved) {
            EXPECT_TRUE(hasTitle && hasType) << "an edit was lost, and both saves succeeded";
            ++both;
        } else {
            ++refused;
            // Exits 0 and 1 pass if the title is there, 1 and 0 if the type is. Two refusals, 1
            // and 1, fail, since one of the saves has to get through.
            EXPECT_TRUE((titledStatus == Saved && typedStatus == Refused && hasTitle) ||
                        (titledStatus == Refused && typedStatus == Saved && hasType))
                << "exits " << titledStatus << " and " << typedStatus;
        }
        // Nothing but the cart stays behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()),
                                fs::directory_iterator()),
                  1);
    }
    // The split depends on timing, so it is printed and not checked.
    std::cout << c.name << ": " << both << " rounds with both edits, " << refused
              << " with one refused\n";
}

INSTANTIATE_TEST_SUITE_P(Ways, TwoPatchesAtOnce,
                         ::testing::Values(MeetingCase{.name = "UnnamedTemporaryFiles"},
                                           MeetingCase{.name = "NamedTemporaryFiles",
                                                       .namedTemp = true},
                                           MeetingCase{.name = "InPlace", .inPlace = true},
                                           MeetingCase{.name = "InPlaceWithNamedTemporaryFiles",
                                                       .namedTemp = true,
                                                       .inPlace = true},
                                           MeetingCase{.name = "OnFat", .onFat = true}),
                         [](const auto& info) { return info.param.name; });

// A temporary-looking file of the saver's own, held locked by a child
// process for as long as it lives, as a save under way holds its file.
class HeldFile {
  public:
    explicit HeldFile(const std::string& path) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        // Written before the child starts, which opens the file without O_CREAT.
        testing::WriteFile(path, Bytes(100, 1));
        child_ = testing::StartChild(
            [&] {
                ::close(ready[0]);
                const int fd = ::open(path.c_str(), O_RDONLY);
                if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
                    return 1;
                }
                ::close(ready[1]);
                // The descriptor stays open during this wait, and the lock with it; the child's
                // exit gives up both.
                gate_.Wait();
                return 0;
            },
            {}, nullptr);
        ::close(ready[1]);
        char byte;
        // No byte is ever sent: read returns 0 once every write end is closed. The parent has
        // closed its own, and the child closes its copy after it has the lock, so the constructor
        // doesn't return while a working child is still locking.
        EXPECT_EQ(::read(ready[0], &byte, 1), 0);
        ::close(ready[0]);
    }
    // The gate has to open first, or the wait would be for a child that is itself waiting.
    ~HeldFile() {
        gate_.Open();
        testing::WaitChild(child_);
    }

  private:
    testing::Gate gate_;
    pid_t child_;
};

class CleanUp : public ::testing::TestWithParam<bool> {};

TEST_P(CleanUp, RemovesAKilledSavesFileAndLeavesALiveOnesAlone) {
    testing::TempDir dir;
    const std::string path = dir.Path("cart.gb");
    testing::WriteFile(path, testing::MakeCart(40000, 2));
    // Both names have the same form, the cart's name between a dot and six letters with the
    // suffix, so that the lock is what sets the two files apart.
    const std::string live = dir.Path(".cart.gb.AAAAAA.romwick-save");
    const std::string dead = dir.Path(".cart.gb.BBBBBB.romwick-save");
    HeldFile held(live);
    testing::WriteFile(dead, Bytes(100, 2));

    NoUnnamedFiles noUnnamedFiles;
    std::optional<ScopedOsFiles> installed;
    if (GetParam()) {
        installed.emplace(noUnnamedFiles);
    }
    // The edit only renews the check values; what matters is that a whole save runs beside the two
    // files.
    PatchCart(path, path, [](CartState& cart) { StoreCheckValues(cart); });
    EXPECT_TRUE(fs::exists(live)) << "a live save's file was removed";
    EXPECT_EQ(testing::ReadFile(live), Bytes(100, 1));
    EXPECT_FALSE(fs::exists(dead)) << "a killed save's file stayed";
}

INSTANTIATE_TEST_SUITE_P(TemporaryFiles, CleanUp, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Named" : "Unnamed"; });

} // namespace
} // namespace cart
