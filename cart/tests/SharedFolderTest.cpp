// Carts in a sticky folder that everyone may write, where another user may
// put links: a link of theirs is not followed by a load or a save, and one
// swapped for the cart while root saves it, again and again, never makes the
// save write what the link names.

#include "CartError.h"
#include "CartFiles.h"
#include "CartFilesFixture.h"
#include "CartImage.h"
#include "CartLoad.h"
#include "CheckValues.h"
#include "TestCarts.h"
#include "TestProcesses.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace cart {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

constexpr long TmpfsMagic = 0x01021994;

const std::string LinkRefused = "is a link that another user made in a shared folder, and is not "
                                "followed";

// A folder on /dev/shm, as fast as a race wants, with "share" in it: sticky
// and open to everyone, as the system's temporary folder is. Beside it, a
// folder of root's alone with the file that another user's link names.
class SharedFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "only root can make another user's link";
        }
        struct statfs system {};
        if (::statfs("/dev/shm", &system) != 0 || system.f_type != TmpfsMagic) {
            GTEST_SKIP() << "/dev/shm is not a tmpfs here";
        }
        std::string pattern = "/dev/shm/romwick-share-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fs::permissions(root, fs::perms(0755));
        fs::create_directory(root / "share");
        fs::permissions(root / "share", fs::perms(01777));
        fs::create_directory(root / "root-only");
        fs::permissions(root / "root-only", fs::perms(0700));
        victim = (root / "root-only" / "victim.gb").string();
        testing::WriteFile(victim, testing::MakeCart(40000, 9));
        victimBefore = StatusOf(victim);
        cartPath = Share("c.gb");
        linkPath = Share("l");
        testing::WriteFile(cartPath, testing::MakeCart(40000, 1));
        ASSERT_EQ(::symlink(victim.c_str(), linkPath.c_str()), 0);
        Give(cartPath);
        Give(linkPath);
    }
    void TearDown() override {
        if (!root.empty()) {
            fs::remove_all(root);
        }
    }

    std::string Share(const std::string& name) const { return (root / "share" / name).string(); }
    static void Give(const std::string& path) {
        ASSERT_EQ(::lchown(path.c_str(), testing::UnusedUser(), testing::UnusedUser()), 0);
    }
    static struct stat StatusOf(const std::string& path) {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0);
        return status;
    }
    // The file that the link names has not been written, nor its status changed.
    void ExpectVictimUntouched() {
        const struct stat now = StatusOf(victim);
        EXPECT_EQ(testing::ReadFile(victim), testing::MakeCart(40000, 9));
        EXPECT_EQ(now.st_ino, victimBefore.st_ino);
        EXPECT_EQ(now.st_mtim.tv_nsec, victimBefore.st_mtim.tv_nsec);
        EXPECT_EQ(now.st_ctim.tv_nsec, victimBefore.st_ctim.tv_nsec);
        EXPECT_EQ(now.st_uid, 0u);
    }

    fs::path root;
    std::string victim;
    struct stat victimBefore {};
    std::string cartPath;
    std::string linkPath;
};

TEST_F(SharedFolder, AnotherUsersLinkIsNeitherLoadedNorReadNorSaved) {
    const std::string refused = "'" + linkPath + "' " + LinkRefused;
    CartState cart;
    testing::FakeFields fields;
    EXPECT_EQ(ErrorOf([&] { LoadValues(cart, fields, linkPath); }), refused);
    EXPECT_EQ(ErrorOf([&] { ReadCart(linkPath); }), refused);
    EXPECT_EQ(ErrorOf([&] {
                  PatchCart(linkPath, linkPath, [](CartState& read) { StoreCheckValues(read); });
              }),
              refused);
    LoadValues(cart, fields, cartPath);
    EXPECT_EQ(ErrorOf([&] { SaveCart(cart, fields, Answer(linkPath)); }), refused);
    // Through a folder link of theirs, too.
    const std::string folderLink = Share("folder");
    ASSERT_EQ(::symlink((root / "root-only").c_str(), folderLink.c_str()), 0);
    Give(folderLink);
    EXPECT_EQ(ErrorOf([&] { ReadCart(folderLink + "/victim.gb"); }),
              "'" + folderLink + "/victim.gb' " + LinkRefused);
    ExpectVictimUntouched();

    // The folder owner's link, and the saver's own, are followed.
    ASSERT_EQ(::lchown(linkPath.c_str(), 0, 0), 0);
    EXPECT_EQ(ReadCart(linkPath).FileLength, 40000u);
}

// Makes save as often as told while another user swaps the cart and the link;
// gives how often each outcome came.
std::map<std::string, int> RaceSaves(const std::string& cart, const std::string& link,
                                     const std::string& target, int saves,
                                     const std::function<void()>& save) {
    const pid_t swapper = testing::StartSwapping(cart, link, target, testing::UnusedUser());
    std::map<std::string, int> outcomes;
    for (int i = 0; i < saves; ++i) {
        const std::string error = ErrorOf(save);
        ++outcomes[error.find(LinkRefused) != std::string::npos ? "refused as another user's link"
                                                                : error];
    }
    ::kill(swapper, SIGKILL);
    testing::WaitChild(swapper);
    std::ifstream protectedLinks("/proc/sys/fs/protected_symlinks");
    std::string setting = "?";
    protectedLinks >> setting;
    std::cout << saves << " saves with fs.protected_symlinks = " << setting << ":";
    for (const auto& [outcome, count] : outcomes) {
        std::cout << " " << count << " " << (outcome == "no failure" ? "saved" : outcome) << ";";
    }
    std::cout << "\n";
    return outcomes;
}

// The race, both ways: saves that reach the cart (and write it, or find it
// swapped before the rename and refuse), and saves that meet the link and are
// refused by the program's own rule, the kernel never following the link
// (which would answer "File access denied" where its rule is on).
void ExpectTheRaceRanBothWays(const std::map<std::string, int>& outcomes) {
    int reached = 0;
    for (const auto& [outcome, count] : outcomes) {
        if (outcome == "no failure" ||
            outcome.find("changed while it was being saved") != std::string::npos) {
            reached += count;
        }
    }
    EXPECT_GT(reached, 0);
    EXPECT_GT(outcomes.count("refused as another user's link"), 0u);
    EXPECT_EQ(outcomes.count("File access denied"), 0u);
}

TEST_F(SharedFolder, ALinkSwappedInDuringPatchesIsNeverWrittenThrough) {
    const auto outcomes = RaceSaves(cartPath, linkPath, victim, 3000, [&] {
        PatchCart(cartPath, cartPath, [](CartState& read) {
            StoreTitle(read.CartImage, TitleFromText("X"));
            StoreCheckValues(read);
        });
    });
    ExpectVictimUntouched();
    ExpectTheRaceRanBothWays(outcomes);
}

TEST_F(SharedFolder, ALinkSwappedInDuringTheWindowsSavesIsNeverWrittenThrough) {
    const auto outcomes = RaceSaves(cartPath, linkPath, victim, 2000, [&] {
        CartState cart;
        testing::FakeFields fields;
        LoadValues(cart, fields, cartPath);
        fields.SetText(Field::CartName, "X");
        SaveCart(cart, fields, Answer(cartPath));
    });
    ExpectVictimUntouched();
    ExpectTheRaceRanBothWays(outcomes);
}

} // namespace
} // namespace cart
