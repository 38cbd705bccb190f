// The real romwick-cli's patch where saves meet trouble: a cart written to
// standard output into a pipe, a cart beyond PATH_MAX, two patches of one cart
// at once, and another user's link swapped in while root patches.

#include "TestCarts.h"
#include "TestProcesses.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using cart::testing::Bytes;
using cart::testing::TempDir;

// The plain user that the meeting patches run as when root owns the cart.
constexpr uid_t Nobody = 65534;

// What to run and how; a test names just the members that differ from a plain run with its output
// in a file.
struct Run {
    std::vector<std::string> args;
    // Standard output into a pipe that the test reads, rather than a file.
    bool outToPipe = false;
    // The working folder, where not the test's.
    int folder = -1;
    // The user to run as, handed on to StartChild; empty keeps the test's own.
    std::optional<uid_t> user{};
};

// What Finish brings back. The status is -1 until the child has been waited for.
struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

// Read as binary, so that a cart's bytes come through unchanged. A file that can't be opened gives
// an empty text.
std::string TextOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program where any user can run it: the build may lie in a folder closed
// to other users, a copy in a temporary folder does not.
const std::string& Program() {
    // Both statics are set up at the first call and last until the tests end, so that the copy is
    // made once. The folder comes first, because making the path needs it. ROMWICK_CLI has to be
    // set in the environment.
    static const TempDir dir;
    static const std::string path = [] {
        const std::string copy = dir.Path("romwick-cli");
        fs::copy_file(std::getenv("ROMWICK_CLI"), copy);
        fs::permissions(copy, fs::perms(0755));
        return copy;
    }();
    return path;
}

// A run of the program under way: its output caught in files, or its
// standard output in a pipe.
class Started {
  public:
    // Starts the program and returns without waiting, so that two runs can be under way together.
    // With a gate, the child is held until the test opens it. Finish has to follow, to collect the
    // output and the status.
    explicit Started(const Run& run, cart::testing::Gate* gate = nullptr) {
        int ends[2] = {-1, -1};
        if (run.outToPipe) {
            EXPECT_EQ(::pipe(ends), 0);
        }
        // Asked for before the child is started: made in the child, the copy would be made again
        // for each run.
        const std::string& program = Program();
        const std::string out = caught_.Path("out");
        const std::string err = caught_.Path("err");
        child_ = cart::testing::StartChild(
            [&] {
                const int outFd =
                    run.outToPipe ? ends[1] : ::open(out.c_str(), O_WRONLY | O_CREAT, 0644);
                const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT, 0644);
                // The two outputs take the places of descriptors 1 and 2, and the working folder
                // is entered last, through a descriptor, since a folder beyond PATH_MAX has no
                // path to give chdir.
                if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0 ||
                    (run.folder >= 0 && ::fchdir(run.folder) != 0)) {
                    // 127 is what a shell returns for a command that it could not run, and none of
                    // the statuses expected here.
                    return 127;
                }
                // The program must not hold a reading end of its own, or the pipe would still
                // count as having a reader after the test had closed its end.
                if (run.outToPipe) {
                    ::close(ends[0]);
                }
                // execv takes pointers to char that it does not write through, hence the casts,
                // and finds the end of the list by the null pointer.
                std::vector<char*> args = {const_cast<char*>(program.c_str())};
                for (const std::string& arg : run.args) {
                    args.push_back(const_cast<char*>(arg.c_str()));
                }
                args.push_back(nullptr);
                ::execv(args[0], args.data());
                return 127;
            },
            run.user, gate);
        // While the test held a writing end too, the reads in Finish would never come to an end of
        // file.
        if (run.outToPipe) {
            ::close(ends[1]);
            pipe_ = ends[0];
        }
    }

    // To be called once: it closes the pipe and waits for the child.
    Ran Finish() {
        Ran ran;
        // The pipe is emptied before the wait. A pipe holds a limited number of bytes, and a
        // program stuck writing to a full one would not end while the test waited for it.
        if (pipe_ >= 0) {
            char buffer[65536];
            ssize_t n;
            while ((n = ::read(pipe_, buffer, sizeof buffer)) > 0) {
                ran.out.append(buffer, static_cast<std::size_t>(n));
            }
            ::close(pipe_);
        }
        ran.status = cart::testing::WaitChild(child_);
        if (pipe_ < 0) {
            ran.out = TextOf(caught_.Path("out"));
        }
        ran.err = TextOf(caught_.Path("err"));
        return ran;
    }

  private:
    TempDir caught_;
    pid_t child_ = -1;
    int pipe_ = -1;
};

Ran RunCli(const Run& run) {
    return Started(run).Finish();
}

std::string Text(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// What "patch --title NEW" makes of a cart: the title, then the console's values.
Bytes Retitled(Bytes cart) {
    // Fifteen bytes with zeros after the letters, so that nothing of a longer old title stays. The
    // check values come after it, as they are computed over the title too.
    const std::uint8_t title[15] = {'N', 'E', 'W'};
    std::copy(std::begin(title), std::end(title), cart.begin() + cart::TitleOffset);
    cart::testing::StoreConsoleValues(cart);
    return cart;
}

// Four names of the same output. With the cart going there, the verdict has to move to standard
// error, as a single line of text among the bytes would spoil the cart for the next program in the
// pipe.
TEST(RomwickCliPatchOutput, ToStandardOutputGivesTheCartsBytesAloneIntoAPipe) {
    const TempDir dir;
    const Bytes source = cart::testing::MakeStartingCart(65536, 3);
    const std::string cartPath = dir.Path("cart.gb");
    cart::testing::WriteFile(cartPath, source);
    for (const std::string output : {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        SCOPED_TRACE(output);
        const Ran ran = RunCli(
            {.args = {"patch", "-q", "--title", "NEW", "-o", output, cartPath}, .outToPipe = true});
        EXPECT_EQ(ran.status, 0);
        EXPECT_TRUE(ran.out == Text(Retitled(source))) << "not the patched cart's bytes alone";
        EXPECT_EQ(ran.err, output + ": Starts on the console\n");
        // With -o, the cart that was read stays as it was.
        EXPECT_EQ(cart::testing::ReadFile(cartPath), source);
        EXPECT_FALSE(fs::exists(dir.Path("-")));
    }
}

TEST(RomwickCliPatchOutput, ACartBeyondPathMaxIsPatchedByARelativePathAndByItsOwn) {
    const TempDir dir;
    // 200 bytes are within the 255 that a name may have on Linux, while a few dozen such folders
    // go beyond PATH_MAX.
    const std::string name(200, 'd');
    int folder = ::open(dir.Root().c_str(), O_RDONLY | O_DIRECTORY);
    std::string longFolder = dir.Root().string();
    // Goes down one folder at a time from an open descriptor, as no single call would take the
    // whole path. Each level adds 201 characters, so that the 4096 of PATH_MAX are passed after 21
    // levels at most.
    while (longFolder.size() <= PATH_MAX) {
        ASSERT_EQ(::mkdirat(folder, name.c_str(), 0755), 0);
        const int inner = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(folder);
        folder = inner;
        longFolder += "/" + name;
    }
    const Bytes source = cart::testing::MakeStartingCart(65536, 6);
    const int fd = ::openat(folder, "cart.gb", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::write(fd, source.data(), source.size()), ssize_t(source.size()));
    ::close(fd);

    const Ran relative = RunCli({.args = {"patch", "--title", "NEW", "cart.gb"}, .folder = folder});
    EXPECT_EQ(relative.status, 0) << relative.err;
    EXPECT_EQ(relative.out, "cart.gb: Starts on the console\n");
    const std::string longPath = longFolder + "/cart.gb";
    const Ran whole =
        RunCli({.args = {"patch", "--title", "NEW", "-o", "-", longPath}, .outToPipe = true});
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_TRUE(whole.out == Text(Retitled(source)));
    const Ran checked = RunCli({.args = {"check", longPath}});
    EXPECT_EQ(checked.out.substr(0, longPath.size()), longPath);
    ::close(folder);
    // What no path reaches, std::filesystem removes neither.
    EXPECT_EQ(std::system(("cd '" + dir.Root().string() + "' && rm -rf " + name).c_str()), 0);
}

// Two patches of one cart at once, round after round: both edits kept, or
// one kept and the other save refused, never one lost while both succeed.
void ExpectTwoPatchesMeet(bool inPlace) {
    const TempDir dir;
    const std::string cartPath = dir.Path("cart.gb");
    const Bytes source = cart::testing::MakeStartingCart(65536, 8);
    // The whole message is compared below, so that a save refused for another reason does not pass
    // as one that noticed the other patch.
    const std::string refused = "romwick-cli: " + cartPath + ": '" + cartPath +
                                "' changed while it was being saved; nothing was written\n";
    int both = 0;
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        cart::testing::WriteFile(cartPath, source);
        // Open to all for writing, so that the plain user may write a cart that root owns.
        fs::permissions(cartPath, fs::perms(0666));
        std::optional<uid_t> user;
        if (inPlace) {
            user = Nobody;
        }
        // Both children wait at one gate, so that the saves overlap more often than if the second
        // program started after the first.
        cart::testing::Gate gate;
        Started titled({.args = {"patch", "--title", "A", cartPath}, .user = user}, &gate);
        Started typed({.args = {"patch", "--cart-type", "192", cartPath}, .user = user}, &gate);
        gate.Open();
        const Ran title = titled.Finish();
        const Ran type = typed.Finish();
        // Read after both have finished, when neither can change the cart any more.
        const Bytes saved = cart::testing::ReadFile(cartPath);
        const bool hasTitle = saved[cart::TitleOffset] == 'A' && saved[cart::TitleOffset + 1] == 0;
        const bool hasType = saved[cart::CartTypeOffset] == 192;
        // Both edits or one refusal are the two outcomes allowed. In the second, the patch that
        // succeeded must also have its edit in the file.
        if (title.status == 0 && type.status == 0) {
            EXPECT_TRUE(hasTitle && hasType) << "an edit was lost, and both saves succeeded";
            ++both;
        } else {
            EXPECT_TRUE(
                (title.status == 0 && hasTitle && type.status == 1 && type.err == refused) ||
                (type.status == 0 && hasType && title.status == 1 && title.err == refused))
                << title.status << " " << title.err << type.status << " " << type.err;
        }
    }
    // Told but not checked, since how often the two really meet depends on the machine.
    std::cout << both << " of 100 rounds with both edits\n";
}

TEST(RomwickCliPatchMeeting, TwoPatchesOfOneCartAtOnceKeepBothEditsOrRefuseOne) {
    ExpectTwoPatchesMeet(false);
}

TEST(RomwickCliPatchMeeting, TwoPatchesInPlaceOfAnotherUsersCartDoToo) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can make a cart that belongs to someone else";
    }
    ExpectTwoPatchesMeet(true);
}

// The other user keeps exchanging the cart's name with a link to root's file while root patches
// the cart 300 times. Each patch may save or refuse, but the file behind the link has to keep its
// bytes.
TEST(RomwickCliPatchMeeting, ALinkSwappedInWhileRootPatchesIsNeverWrittenThrough) {
    constexpr long TmpfsMagic = 0x01021994;
    struct statfs system {};
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can make another user's link";
    }
    if (::statfs("/dev/shm", &system) != 0 || system.f_type != TmpfsMagic) {
        GTEST_SKIP() << "/dev/shm is not a tmpfs here";
    }
    // mkdtemp writes the name that it chose over the six X, so pattern is the folder's path
    // afterwards.
    std::string pattern = "/dev/shm/romwick-share-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    // mkdtemp makes the folder for its owner alone; the other user has to get through it to share.
    fs::permissions(root, fs::perms(0755));
    fs::create_directory(root / "share");
    // Like /tmp: anyone may add names, but the sticky bit lets just a name's owner, the folder's
    // owner or root move it. That is why the cart and the link are given to the other user below.
    fs::permissions(root / "share", fs::perms(01777));
    const std::string victim = (root / "victim.gb").string();
    const Bytes victimBytes = cart::testing::MakeCart(40000, 9);
    cart::testing::WriteFile(victim, victimBytes);
    const std::string cartPath = (root / "share" / "c.gb").string();
    const std::string linkPath = (root / "share" / "l").string();
    cart::testing::WriteFile(cartPath, cart::testing::MakeStartingCart(40000, 1));
    ASSERT_EQ(::symlink(victim.c_str(), linkPath.c_str()), 0);
    const uid_t attacker = cart::testing::UnusedUser();
    // lchown changes the link itself; chown would hand over the file that it points to.
    ASSERT_EQ(::lchown(cartPath.c_str(), attacker, attacker), 0);
    ASSERT_EQ(::lchown(linkPath.c_str(), attacker, attacker), 0);

    const pid_t swapper = cart::testing::StartSwapping(cartPath, linkPath, victim, attacker);
    std::map<int, int> statuses;
    for (int i = 0; i < 300; ++i) {
        // Counted by status, so that one other than 0 and 1, as from a crash, makes the sum below
        // fall short of 300.
        ++statuses[RunCli({.args = {"patch", "--title", "X", cartPath}}).status];
    }
    ::kill(swapper, SIGKILL);
    // The swapper has to be gone before the folder is read and removed, or it might still be
    // moving names there.
    cart::testing::WaitChild(swapper);
    EXPECT_EQ(cart::testing::ReadFile(victim), victimBytes) << "the link was written through";
    std::cout << "300 patches: " << statuses[0] << " saved, " << statuses[1] << " refused\n";
    EXPECT_EQ(statuses[0] + statuses[1], 300);
    fs::remove_all(root);
}

} // namespace
