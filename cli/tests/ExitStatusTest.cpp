// The real romwick-cli's exit statuses against its --help, what it tells when
// its output fails, and the messages a user acts on.

#include "CliRun.h"
#include "TestCarts.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using cart::testing::Bytes;
using cart::testing::ReadFile;
using cart::testing::TempDir;
using cart::testing::WriteFile;
using cli::testing::AsPlainUser;
using cli::testing::Lines;
using cli::testing::OutputOf;
using cli::testing::OutputTo;
using cli::testing::ProgramResult;
using cli::testing::RunCli;
using cli::testing::RunWay;

// The help's exit status table: each status's text, its lines joined by blanks.
std::map<int, std::string> ExitStatusTable(const std::string& help) {
    // Status lines have two blanks, one digit and their text from column 5; lines that start with
    // five blanks carry on the status before them. So "  0  a" followed by "     b" gives 0 the
    // text "a b". A help without "Exit status:" makes substr throw, which fails the test.
    std::map<int, std::string> table;
    std::istringstream lines(help.substr(help.find("Exit status:")));
    int status = -1;
    for (std::string line; std::getline(lines, line);) {
        // The length is looked at first, so that line[2] and substr(5) stay inside the line.
        if (line.size() > 5 && line.starts_with("  ") && line[2] >= '0' && line[2] <= '9') {
            status = line[2] - '0';
            table[status] = line.substr(5);
        } else if (status >= 0 && line.starts_with("     ")) {
            table[status] += " " + line.substr(5);
        }
    }
    return table;
}

// One run of patch and what is expected of it: the exit status, the help's words for that status,
// whether the cart changed, and standard error to the byte.
struct PatchStatusCase {
    std::string name;
    std::vector<std::string> options;
    std::string cart;
    RunWay way;
    int status;
    // The words of --help's exit status table that tell of it.
    std::string helpSays;
    // Whether the bytes of cart.gb differ after the run. A case that names another cart or
    // destination and fails has false here, since cart.gb must stay as it was made.
    bool saved;
    // What standard error says; here and in the options and the cart, CART
    // stands for the cart's path and DIR for its folder's.
    std::string err;
};

// Puts in the real paths, which the table of cases can't know before a folder is made: with the
// folder /tmp/x, "DIR/none.gb" becomes "/tmp/x/none.gb".
std::string Filled(std::string text, const std::string& cart, const std::string& dir) {
    for (const auto& [mark, value] : {std::pair{"CART", cart}, std::pair{"DIR", dir}}) {
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
            text.replace(at, std::strlen(mark), value);
            // Going on behind the value just put in keeps a path that holds the mark itself from
            // being replaced again without end.
            at += value.size();
        }
    }
    return text;
}

// The help is parsed once from the program's own output; each case is then held against its fixed
// status and against the table's text for that status. A status that changes without its help, or
// the other way round, fails here.
TEST(RomwickCliPatch, ExitsAsItsHelpSays) {
    const std::map<int, std::string> table = ExitStatusTable(RunCli({"patch", "--help"}).out);
    // These are pieces of the table's texts after their lines were joined, so a piece may run over
    // a line break of the help.
    const std::string starts = "patch: the cart was saved, and starts on the console";
    const std::string stops = "patch: the cart will not start (and was saved all the same)";
    const std::string unread = "could not be read";
    const std::string notSaved = "was not saved";
    const std::string output = "either: the output could not be written";
    // Where the output fails after the save, the message has to tell that the cart was saved and
    // where, since status 1 alone would look like a patch that did nothing.
    const std::string saved = "romwick-cli: standard output: ";
    const std::vector<PatchStatusCase> cases = {
        {"starts", {"--fix-logo"}, "CART", {}, 0, starts, true, ""},
        {"starts with warnings",
         {"--fix-logo", "--sgb-type", "3"},
         "CART",
         {},
         0,
         starts,
         true,
         ""},
        {"will not start",
         {},
         "CART",
         {},
         1,
         stops,
         true,
         "romwick-cli: CART: saved, but it will not start on the console\n"},
        {"a wrong text",
         {"--title", "ABCDEFGHIJKLMNOP", "--fix-logo"},
         "CART",
         {},
         1,
         notSaved,
         false,
         "romwick-cli: --title: 'ABCDEFGHIJKLMNOP' is longer than 15 characters\n"},
        {"a cart that can't be read",
         {"--fix-logo"},
         "DIR/none.gb",
         {},
         1,
         unread,
         false,
         "romwick-cli: DIR/none.gb: File not found\n"},
        {"a destination that can't be written",
         {"-o", "DIR/none/out.gb", "--fix-logo"},
         "CART",
         {},
         1,
         notSaved,
         false,
         "romwick-cli: DIR/none/out.gb: Invalid filename: no folder 'DIR/none'\n"},
        {"output closed after the save",
         {"--fix-logo"},
         "CART",
         OutputOf(OutputTo::Closed),
         1,
         output,
         true,
         saved + "Bad file descriptor; the cart was saved to CART\n"},
        {"output full after the save",
         {"--fix-logo"},
         "CART",
         OutputOf(OutputTo::File, "/dev/full"),
         1,
         output,
         true,
         saved + "No space left on device; the cart was saved to CART\n"},
        {"a closed pipe after the save of one that will not start",
         {},
         "CART",
         OutputOf(OutputTo::ClosedPipe),
         1,
         output,
         true,
         saved + "Broken pipe; the cart was saved to CART, but it will not start on the console\n"},
        {"a wrong command line",
         {"--bogus"},
         "CART",
         {},
         2,
         "a wrong command line",
         false,
         "romwick-cli patch: The following argument was not expected: --bogus (try "
         "'romwick-cli patch --help')\n"},
    };
    for (const PatchStatusCase& patch : cases) {
        SCOPED_TRACE(patch.name);
        // A new folder and cart for each case: several of them save onto the cart, and a changed
        // one would alter what the next case starts from.
        const TempDir dir;
        const std::string cartPath = dir.Path("cart.gb");
        // Wrong check values, and the SGB's licensee not the one that turns its functions on.
        Bytes source = cart::testing::MakeCart(65536, 5);
        // Size code 1 declares 32 KB << 1 = 64 KB, the length of this file, so that no warning of
        // missing banks comes into the cases.
        source[cart::ROMSizeOffset] = 1;
        source[cart::OldLicenseeOffset] = 0x01;
        WriteFile(cartPath, source);
        // Quiet: the lines of the changed fields are RomwickCliPatch's matter.
        std::vector<std::string> args = {"patch", "-q"};
        for (const std::string& option : patch.options) {
            args.push_back(Filled(option, cartPath, dir.Root().string()));
        }
        args.push_back(Filled(patch.cart, cartPath, dir.Root().string()));
        const ProgramResult ran = RunCli(args, patch.way);
        EXPECT_EQ(ran.status, patch.status);
        EXPECT_EQ(ran.err, Filled(patch.err, cartPath, dir.Root().string()));
        // Even a patch without options changes this cart, as its check values are wrong and a save
        // stores the right ones. Equal bytes therefore mean that nothing was saved onto it.
        EXPECT_EQ(ReadFile(cartPath) != source, patch.saved);
        // Asserted first, because at() below would throw for a status that the help leaves out.
        ASSERT_TRUE(table.contains(patch.status));
        EXPECT_NE(table.at(patch.status).find(patch.helpSays), std::string::npos)
            << table.at(patch.status);
    }
}

// Whether reading a file here marks its access time: the check of a cart can be seen then.
bool ReadsAreSeen(const std::string& path) {
    WriteFile(path, Bytes(16));
    // The access time goes back to 1970 and the modification time is left alone (UTIME_OMIT). With
    // the access time the older of the two, a relatime mount marks the next read as well, so a
    // time other than 0 afterwards means a read.
    const timespec times[2] = {{0, 0}, {0, UTIME_OMIT}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    ReadFile(path);
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && status.st_atime != 0;
}

// The carts' access times show how far the run came: they are 0 before it, and a cart that was
// read has another time after it. The check has to stop soon after its output fails instead of
// reading on for nobody.
TEST(RomwickCliCheck, AnOutputThatFailsEndsTheRunAtOnce) {
    const TempDir probe;
    if (!ReadsAreSeen(probe.Path("probe"))) {
        GTEST_SKIP() << "this file system does not mark when a file is read (noatime)";
    }
    const std::vector<std::pair<RunWay, std::string>> ways = {
        {OutputOf(OutputTo::File, "/dev/full"), "No space left on device"},
        {OutputOf(OutputTo::Closed), "Bad file descriptor"},
        {OutputOf(OutputTo::ClosedPipe), "Broken pipe"},
    };
    for (const auto& [way, words] : ways) {
        SCOPED_TRACE(words);
        // A few lines fill the output's first block; the carts, sparse and
        // each a megabyte, take long enough to read that the run can't be
        // through them all by then.
        const TempDir dir;
        constexpr int Carts = 400;
        const timespec unread[2] = {{0, 0}, {0, UTIME_OMIT}};
        for (int i = 0; i < Carts; ++i) {
            // Counting from 1000 gives each name four digits, 1000.gb to 1399.gb, so that the
            // order of names is the order of numbers.
            const std::string path = dir.Path(std::to_string(1000 + i) + ".gb");
            WriteFile(path, cart::testing::MakeStartingCart(32768));
            fs::resize_file(path, 1 << 20);
            // Set last, since writing and growing the file come before the state that the run has
            // to find.
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), unread, 0), 0);
        }
        const ProgramResult ran =
            RunCli({"check", "--verbose", "--jobs", "1", dir.Root().string()}, way);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.err, "romwick-cli: standard output: " + words + "\n");
        int read = 0;
        for (int i = 0; i < Carts; ++i) {
            struct stat status {};
            ASSERT_EQ(::stat(dir.Path(std::to_string(1000 + i) + ".gb").c_str(), &status), 0);
            read += status.st_atime != 0 ? 1 : 0;
        }
        // One cart read at least shows that the run got to work and that the times tell of it;
        // fewer than 200 of the 400 shows that it stopped early.
        EXPECT_GT(read, 0);
        EXPECT_LT(read, Carts / 2);
    }
}

// One closed folder and then two, because the summary's last part has a singular and a plural.
// They make the status 1 although the one cart counted starts, and the carts inside them are not
// counted.
TEST(RomwickCliCheck, CountsFoldersThatCouldNotBeReadApartFromCarts) {
    for (const int shut : {1, 2}) {
        SCOPED_TRACE(shut);
        const TempDir dir;
        WriteFile(dir.Path("a.gb"), cart::testing::MakeStartingCart(32768));
        std::vector<std::string> expected = {dir.Path("a.gb") + ": Starts on the console"};
        for (int i = 0; i < shut; ++i) {
            const std::string folder = dir.Path("shut" + std::to_string(i));
            fs::create_directory(folder);
            WriteFile(folder + "/x.gb", cart::testing::MakeStartingCart(32768));
            // Closed once the cart is inside, as a plain user could put nothing there afterwards.
            fs::permissions(folder, fs::perms::none);
            expected.push_back(folder + ": Could not be read: File access denied");
        }
        expected.push_back("1 cart: 1 start, 0 start with warnings, 0 will not start, 0 could not "
                           "be read; " +
                           (shut == 1 ? std::string("1 folder") : "2 folders") +
                           " could not be read");
        // Root would read the closed folders all the same.
        const ProgramResult ran = RunCli({"check", dir.Root().string()}, AsPlainUser);
        // Opened again before anything is compared, so that the temporary folder can be removed
        // with what it holds.
        for (int i = 0; i < shut; ++i) {
            fs::permissions(dir.Path("shut" + std::to_string(i)), fs::perms::owner_all);
        }
        EXPECT_EQ(Lines(ran.out), expected);
        EXPECT_EQ(ran.status, 1);
    }
}

// Commands are matched with their case, so "Check" is unknown too. The word is named alone even
// where arguments follow it.
TEST(RomwickCliCommandLine, AnUnknownCommandNamesItselfAndTheCommands) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"bogus"}, {"bogus", "a.gb"}, {"Check", "a.gb"}}) {
        SCOPED_TRACE(args[0]);
        const ProgramResult ran = RunCli(args);
        EXPECT_EQ(ran.status, 2);
        EXPECT_EQ(ran.out, "");
        EXPECT_EQ(ran.err, "romwick-cli: '" + args[0] +
                               "' is not a command; the commands are check and patch (try "
                               "'romwick-cli --help')\n");
    }
}

// A control sequence in a wrong word must not reach the terminal as it is. The escape byte comes
// back as $'\033' with the rest in plain quotes beside it, which bash joins to the same word.
TEST(RomwickCliCommandLine, AWrongWordIsQuotedInTheLineThatSaysWhy) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"\x1B[2J"},
         "romwick-cli: $'\\033''[2J' is not a command; the commands are check and "
         "patch (try 'romwick-cli --help')"},
        {{"patch", "a.gb", "\x1B[2J"},
         "romwick-cli patch: The following argument was not expected: $'\\033''[2J' (try "
         "'romwick-cli patch --help')"},
        {{"check", "--jobs", "\x9B", "a.gb"},
         // Said without the word at all.
         "romwick-cli check: --jobs: takes a whole number from 1 to 1024 (try 'romwick-cli "
         "check --help')"},
    };
    for (const auto& [args, line] : cases) {
        SCOPED_TRACE(line);
        const ProgramResult ran = RunCli(args);
        EXPECT_EQ(ran.status, 2);
        EXPECT_EQ(ran.err, line + "\n");
    }
}

// A file system too small for the cart, mounted for the test alone.
class SmallFileSystem {
  public:
    // Makes the folder and mounts 16 KB of tmpfs on it. Where the mount fails, the folder stays a
    // plain one without that limit, so a test has to ask Mounted() before it counts on the size.
    explicit SmallFileSystem(const std::string& at) : at_(at) {
        fs::create_directory(at);
        mounted_ =
            ::mount("romwick-test", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k") == 0;
    }
    // MNT_DETACH takes the mount out of the tree at once, even while something still holds a file
    // there.
    ~SmallFileSystem() {
        if (mounted_) {
            ::umount2(at_.c_str(), MNT_DETACH);
        }
    }
    // A copy would unmount the same folder a second time.
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool Mounted() const { return mounted_; }

  private:
    std::string at_;
    bool mounted_ = false;
};

TEST(RomwickCliPatch, AFullDiskGetsTheSystemsWords) {
    const TempDir dir;
    // Declared after dir and so destroyed before it: the mount is gone by the time the temporary
    // folder is removed.
    const SmallFileSystem small(dir.Path("small"));
    if (!small.Mounted()) {
        GTEST_SKIP() << "a tmpfs can't be mounted here (it takes root): " << std::strerror(errno);
    }
    const std::string cartPath = dir.Path("cart.gb");
    // 64 KB against the 16 KB that fit, so that the cart can't be written whole.
    WriteFile(cartPath, cart::testing::MakeStartingCart(65536));
    const std::string out = dir.Path("small/out.gb");
    const ProgramResult ran = RunCli({"patch", "-o", out, cartPath});
    EXPECT_EQ(ran.status, 1);
    // 28 is ENOSPC on Linux.
    EXPECT_EQ(ran.err, "romwick-cli: " + out + ": I/O error 28: No space left on device\n");
    // No part of the cart may be left behind, under whatever name it was being written.
    EXPECT_TRUE(fs::is_empty(dir.Path("small")));
}

} // namespace
