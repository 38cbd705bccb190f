// The real romwick-cli, run as a user runs it, on carts made here; what it must
// write is worked out from the console's own rules (TestCarts.h), not by the core.

#include "CliRun.h"
#include "TestCarts.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iomanip>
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
using cli::testing::ProgramResult;
using cli::testing::RunCli;
using cli::testing::RunProgram;
using cli::testing::TextOf;
using cli::testing::ToFile;

// A number as the findings write it, decimal and then hexadecimal filled up to the given digits:
// Hex(334, 4) is "334 ($014E)". A value with more digits than that is not cut.
std::string Hex(unsigned value, int digits) {
    std::ostringstream text;
    text << std::uppercase << std::hex;
    text.width(digits);
    text.fill('0');
    text << value;
    return std::to_string(value) + " ($" + text.str() + ")";
}

// Stores the global checksum, high byte first, and leaves the header complement as it is. A test
// can so have a wrong complement as the cart's one fault, where StoreConsoleValues would mend it.
void StoreCheckSumOnly(Bytes& cart) {
    const std::uint16_t sum = cart::testing::ConsoleCheckSum(cart);
    cart[cart::CheckSumOffset] = static_cast<std::uint8_t>(sum >> 8);
    cart[cart::CheckSumOffset + 1] = static_cast<std::uint8_t>(sum);
}

// A 32 KB cart that starts, with one fault, and what check says of it.
struct FaultCase {
    // The two exit codes are those of a plain check and of one with --strict. A cart with warnings
    // has 0 and 1, and the test reads from that pair which count of the summary it belongs to.
    std::string name;
    // Changes the starting cart in place. Except where the check values are the fault themselves,
    // or the file is emptied, it has to store them again, or a second finding would come up.
    std::function<void(Bytes&)> fault;
    std::string verdict;
    // Made from the bytes after the fault, as some findings name stored and computed values that
    // are not known before.
    std::function<std::vector<std::string>(const Bytes&)> findings;
    int exitCode;
    int strictExitCode;
};

// The faults that a check tells apart, from a cart with none to an empty file, each with the exact
// lines expected.
std::vector<FaultCase> FaultCases() {
    using Findings = std::vector<std::string>;
    return {
        {"right", [](Bytes&) {}, "Starts on the console", [](const Bytes&) { return Findings{}; },
         0, 0},
        {"logo wrong in its second half",
         [](Bytes& c) {
             // Byte 30 of the logo's 48 lies in the second half. The Game Boy Color compares the
             // first 24 bytes alone, so that the finding speaks of the original console.
             c[cart::LogoOffset + 30] ^= 1;
             cart::testing::StoreConsoleValues(c);
         },
         "Will not start on the console",
         [](const Bytes&) {
             return Findings{"  stops: Boot logo: wrong at " + Hex(cart::LogoOffset + 30, 4) +
                             ": the original Game Boy stops at start, the Color one not."};
         },
         1, 1},
        {"complement wrong",
         [](Bytes& c) {
             // The checksum counts the complement's byte, so it is stored anew to stay right after
             // the complement was changed.
             c[cart::ComplementOffset] += 1;
             StoreCheckSumOnly(c);
         },
         "Will not start on the console",
         [](const Bytes& c) {
             return Findings{"  stops: Header complement: stored " +
                             Hex(c[cart::ComplementOffset], 2) + ", computed " +
                             Hex(cart::testing::ConsoleComplement(c), 2) +
                             ": the console stops at start."};
         },
         1, 1},
        {"checksum wrong", [](Bytes& c) { c[cart::CheckSumOffset + 1] += 1; },
         "Starts on the console, with warnings",
         [](const Bytes& c) {
             return Findings{"  warning: Global checksum: stored " +
                             Hex(cart::testing::StoredCheckSumOf(c), 4) + ", computed " +
                             Hex(cart::testing::ConsoleCheckSum(c), 4) + ": emulators may warn."};
         },
         0, 1},
        {"SGB functions off",
         [](Bytes& c) {
             // The Super Game Boy's functions need the old licensee 51 ($33) beside SGB type 3;
             // any other value there turns them off while the cart still starts.
             c[cart::OldLicenseeOffset] = 0x01;
             cart::testing::StoreConsoleValues(c);
         },
         "Starts on the console, with warnings",
         [](const Bytes&) {
             return Findings{"  warning: SGB: type 3 ($03), old licensee 1 ($01), not 51 ($33): "
                             "Super Game Boy functions off."};
         },
         0, 1},
        {"banks missing",
         [](Bytes& c) {
             // The code 1 declares 32768 << 1 = 65536 bytes, twice what the file has.
             c[cart::ROMSizeOffset] = 1;
             cart::testing::StoreConsoleValues(c);
         },
         "Starts on the console, with warnings",
         [](const Bytes&) {
             return Findings{"  warning: ROM size: declared 65536 ($10000), file 32768 ($8000) "
                             "bytes: banks are missing."};
         },
         0, 1},
        {"empty file", [](Bytes& c) { c.clear(); }, "Will not start on the console",
         [](const Bytes&) {
             // The header runs from $0100 to $014F, 80 bytes, and an empty file lacks all of them.
             // None of the other checks has a byte to look at, so this is the one finding.
             return Findings{"  stops: File: 0 ($0) bytes, lacks header bytes 256 ($0100) to 335 "
                             "($014F): the console stops."};
         },
         1, 1},
    };
}

TEST(RomwickCliCheck, TellsEachFaultWithItsFindingsAndExitStatus) {
    for (const FaultCase& fault : FaultCases()) {
        SCOPED_TRACE(fault.name);
        const TempDir dir;
        Bytes bytes = cart::testing::MakeStartingCart(32768);
        fault.fault(bytes);
        const std::string path = dir.Path("cart.gb");
        WriteFile(path, bytes);
        std::vector<std::string> expected = {path + ": " + fault.verdict};
        for (const std::string& finding : fault.findings(bytes)) {
            expected.push_back(finding);
        }
        const bool starts = fault.exitCode == 0;
        const bool warns = starts && fault.strictExitCode != 0;
        expected.push_back(std::string("1 cart: ") + (starts && !warns ? "1" : "0") + " start, " +
                           (warns ? "1" : "0") + " start with warnings, " + (starts ? "0" : "1") +
                           " will not start, 0 could not be read");

        const ProgramResult plain = RunCli({"check", path});
        EXPECT_EQ(Lines(plain.out), expected);
        EXPECT_EQ(plain.err, "");
        EXPECT_EQ(plain.status, fault.exitCode);
        EXPECT_EQ(RunCli({"check", "--strict", path}).status, fault.strictExitCode);

        // Every finding with --verbose: the eleven checks, and the new licensee
        // where the old one is $33 and so it is read; the faults among them,
        // each with its mends on lines of their own.
        std::vector<std::string> verbose = Lines(RunCli({"check", "--verbose", path}).out);
        std::erase_if(verbose,
                      [](const std::string& line) { return line.starts_with("    mend: "); });
        const bool newLicenseeRead = !bytes.empty() && bytes[cart::OldLicenseeOffset] == 0x33;
        EXPECT_EQ(verbose.size(), bytes.empty() ? 3u : newLicenseeRead ? 14u : 13u);
        for (std::size_t i = 1; i + 1 < expected.size(); ++i) {
            EXPECT_NE(std::find(verbose.begin(), verbose.end(), expected[i]), verbose.end());
        }
    }
}

// Nested folders with every odd thing a folder of carts may hold.
class RomwickCliFolder : public ::testing::Test {
  protected:
    // Each entry stands for one case of the walk: nested folders, endings in other cases, a link
    // to a folder and one to a file, a pipe, a closed file and folder, a file that is no cart by
    // its name, and a name that is not UTF-8.
    void SetUp() override {
        root = dir.Path("carts");
        fs::create_directories(root + "/b/d");
        WriteFile(root + "/a.gb", cart::testing::MakeStartingCart(32768, 1));
        warned = cart::testing::MakeStartingCart(65536, 2);
        // A wrong checksum makes a warning; the complement of e.sgb below stops the console, with
        // the checksum put right again so that it is the single finding.
        warned[cart::CheckSumOffset + 1] += 1;
        WriteFile(root + "/b/c.GBC", warned);
        stopped = cart::testing::MakeStartingCart(32768, 3);
        stopped[cart::ComplementOffset] += 1;
        StoreCheckSumOnly(stopped);
        WriteFile(root + "/b/d/e.sgb", stopped);
        // Points back to the folder above it, so that a walk that followed it would go round and
        // round.
        fs::create_directory_symlink("..", root + "/b/loop");
        fs::create_symlink("a.gb", root + "/link.cgb");
        // Opening a pipe for reading waits for a writer, and none ever comes here. The check has
        // to say that it is no file instead of waiting.
        ASSERT_EQ(::mkfifo((root + "/fifo.gb").c_str(), 0644), 0);
        WriteFile(root + "/locked.gb", cart::testing::MakeStartingCart(32768, 4));
        fs::permissions(root + "/locked.gb", fs::perms::none);
        WriteFile(root + "/notes.txt", cart::testing::MakeCart(32768));
        fs::create_directory(root + "/shut");
        WriteFile(root + "/shut/x.gb", cart::testing::MakeStartingCart(32768, 5));
        // Closed after its cart was written, as the plain user could not write there later.
        fs::permissions(root + "/shut", fs::perms::none);
        WriteFile(root + "/\xff\xfe.gb", cart::testing::MakeStartingCart(32768, 6));
    }
    // A closed folder could not be emptied by a plain user, and the temporary folder would stay
    // behind.
    void TearDown() override { fs::permissions(root + "/shut", fs::perms::owner_all); }

    TempDir dir;
    std::string root;
    Bytes warned;
    Bytes stopped;
};

// The expected lines come in the order of the names' bytes, with a folder's contents at the
// folder's own place: b/ between a.gb and fifo.gb, and the name starting with $FF at the end. The
// seven carts include the pipe and the closed file, but not notes.txt or the folder's unseen x.gb.
TEST_F(RomwickCliFolder, WalksByNameWithoutFollowingLinksToFoldersAndGoesOnPastFailures) {
    const std::vector<std::string> expected = {
        root + "/a.gb: Starts on the console",
        root + "/b/c.GBC: Starts on the console, with warnings",
        "  warning: Global checksum: stored " + Hex(cart::testing::StoredCheckSumOf(warned), 4) +
            ", computed " + Hex(cart::testing::ConsoleCheckSum(warned), 4) +
            ": emulators may warn.",
        root + "/b/d/e.sgb: Will not start on the console",
        "  stops: Header complement: stored " + Hex(stopped[cart::ComplementOffset], 2) +
            ", computed " + Hex(cart::testing::ConsoleComplement(stopped), 2) +
            ": the console stops at start.",
        root + "/fifo.gb: Could not be read: I/O error 19: No such device",
        root + "/link.cgb: Starts on the console",
        root + "/locked.gb: Could not be read: File access denied",
        root + "/shut: Could not be read: File access denied",
        // Quoted as the shell reads it back (ShownTextTest.cpp has the rest).
        "'" + root + "/'$'\\377\\376''.gb': Starts on the console",
        // The folder that could not be read is not a cart.
        "7 carts: 3 start, 1 start with warnings, 1 will not start, 2 could not be read; 1 folder "
        "could not be read",
    };
    // As the plain user, because root would read the closed file and folder, and two of the lines
    // would be others.
    const ProgramResult one = RunCli({"check", "--jobs", "1", root}, AsPlainUser);
    EXPECT_EQ(Lines(one.out), expected);
    EXPECT_EQ(one.err, "");
    EXPECT_EQ(one.status, 1);
    // The same, byte for byte, however many jobs do the work; a path given
    // twice is checked twice.
    for (const std::string form : {"--strict", "--json", "--verbose"}) {
        SCOPED_TRACE(form);
        const auto run = [&](const std::string& jobs) {
            // b lies inside root and is named again, so its carts have to come twice, behind all
            // those of root.
            return RunCli({"check", form, "--jobs", jobs, root, root + "/b"}, AsPlainUser);
        };
        const ProgramResult serial = run("1");
        const ProgramResult parallel = run("8");
        EXPECT_EQ(serial.out, parallel.out);
        EXPECT_EQ(serial.status, parallel.status);
        // Two empty outputs would be equal as well.
        EXPECT_NE(serial.out, "");
    }
}

// With several jobs, folders finish in an order of their own, yet the lines have to come out
// sorted. The names mix capitals, digits and a letter beyond ASCII, so that sorting by a
// language's rules instead of by bytes would show.
TEST(RomwickCliFolders, ManyComeInNameOrderForAnyNumberOfJobs) {
    // Wide and deep, with empty folders and folders of folders only, so that
    // folders are listed by several jobs at once and finish out of order.
    const TempDir dir;
    std::vector<std::string> expected;
    // Five folders with three inner ones of three carts each make the 45 of the summary; the
    // folders named empty add none.
    for (const std::string top : {"b", "a", "C", "a0", "\xc3\xa9"}) {
        fs::create_directories(dir.Path(top + "/empty"));
        for (const std::string inner : {"z", "m", "deep/er/still"}) {
            for (const std::string name : {"2.gb", "10.gb", "1.GB"}) {
                const std::string path = dir.Path(top + "/" + inner + "/" + name);
                fs::create_directories(fs::path(path).parent_path());
                WriteFile(path, cart::testing::MakeStartingCart(32768, 1));
                expected.push_back(path + ": Starts on the console");
            }
        }
    }
    // Each folder's names by their bytes, at every level: here the same as the
    // whole paths' order (std::string compares bytes unsigned), since no name
    // is another one and then a byte below '/'.
    std::sort(expected.begin(), expected.end());
    expected.push_back("45 carts: 45 start, 0 start with warnings, 0 will not start, 0 could not "
                       "be read");
    for (const std::string jobs : {"1", "3", "16"}) {
        SCOPED_TRACE(jobs);
        const ProgramResult ran = RunCli({"check", "--jobs", jobs, dir.Root().string()});
        EXPECT_EQ(Lines(ran.out), expected);
        EXPECT_EQ(ran.status, 0);
    }
}

TEST_F(RomwickCliFolder, JsonLinesHoldTheHeaderAsTheCartsBytesHaveIt) {
    const Bytes faulty = cart::testing::MakeCart(65536, 9);
    WriteFile(root + "/faulty.gb", faulty);
    const ProgramResult ran =
        RunCli({"check", "--json", root + "/faulty.gb", root + "/\xff\xfe.gb", root + "/none.gb"});
    EXPECT_EQ(ran.status, 1);
    const std::vector<std::string> lines = Lines(ran.out);
    ASSERT_EQ(lines.size(), 3u);

    const nlohmann::json cart = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(cart["path"], root + "/faulty.gb");
    EXPECT_EQ(cart["verdict"], "Will not start on the console");
    const nlohmann::json& header = cart["header"];
    EXPECT_EQ(header["title"], "ROMWICK TEST");
    const std::map<std::string, std::size_t> bytes = {
        {"cart_type", cart::CartTypeOffset}, {"sgb_type", cart::SGBTypeOffset},
        {"mapper", cart::MapperOffset},      {"rom_size", cart::ROMSizeOffset},
        {"ram_size", cart::RAMSizeOffset},   {"destination", cart::DestinationOffset},
        {"version", cart::VersionOffset},    {"old_licensee", cart::OldLicenseeOffset},
    };
    for (const auto& [name, offset] : bytes) {
        EXPECT_EQ(header[name], faulty[offset]) << name;
    }
    EXPECT_EQ(header["new_licensee"], std::string(faulty.begin() + cart::NewLicenseeOffset,
                                                  faulty.begin() + cart::NewLicenseeOffset + 2));
    EXPECT_TRUE(header["manufacturer_code"].is_null());
    EXPECT_EQ(header["complement"]["stored"], faulty[cart::ComplementOffset]);
    EXPECT_EQ(header["complement"]["computed"], cart::testing::ConsoleComplement(faulty));
    EXPECT_EQ(header["checksum"]["stored"], cart::testing::StoredCheckSumOf(faulty));
    EXPECT_EQ(header["checksum"]["computed"], cart::testing::ConsoleCheckSum(faulty));
    EXPECT_EQ(header["file_length"], faulty.size());
    ASSERT_EQ(cart["findings"].size(), 11u);
    EXPECT_EQ(cart["findings"][1]["severity"], "stops");
    EXPECT_EQ(cart["findings"][1]["text"],
              "Header complement: stored " + Hex(faulty[cart::ComplementOffset], 2) +
                  ", computed " + Hex(cart::testing::ConsoleComplement(faulty), 2) +
                  ": the console stops at start.");

    // A name that is not UTF-8 still makes valid JSON.
    const nlohmann::json oddName = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(oddName["path"], root + "/\xEF\xBF\xBD\xEF\xBF\xBD.gb");
    EXPECT_EQ(oddName["verdict"], "Starts on the console");

    const nlohmann::json missing = nlohmann::json::parse(lines[2]);
    EXPECT_EQ(missing, (nlohmann::json{{"path", root + "/none.gb"}, {"error", "File not found"}}));
}

TEST(RomwickCliCheck, JsonComputesTheChecksumAsTheReportDoesForAnyLength) {
    // Around the checksum's bytes and the first block's end, and past it.
    for (const std::size_t length :
         {std::size_t{0}, cart::CheckSumOffset, cart::CheckSumOffset + 1, cart::HeaderEnd,
          std::size_t{1000}, cart::ImageSize - 1, cart::ImageSize + 100}) {
        SCOPED_TRACE(length);
        const TempDir dir;
        // Made long enough for the longest case and then cut, so that all the lengths share the
        // same bytes at the front.
        Bytes bytes = cart::testing::MakeCart(2 * cart::ImageSize, 11);
        bytes.resize(length);
        const std::string path = dir.Path("cart.gb");
        WriteFile(path, bytes);
        const std::vector<std::string> lines = Lines(RunCli({"check", "--json", path}).out);
        ASSERT_EQ(lines.size(), 1u);
        const nlohmann::json cart = nlohmann::json::parse(lines[0]);
        const std::uint16_t sum = cart::testing::ConsoleCheckSum(bytes);
        EXPECT_EQ(cart["header"]["checksum"]["computed"], sum);
        // Where the report tells of the checksum, it gives the same sum.
        const std::vector<std::string> report = Lines(RunCli({"check", "--verbose", path}).out);
        const auto told = std::find_if(report.begin(), report.end(), [](const std::string& line) {
            return line.find("Global checksum:") != std::string::npos;
        });
        // A file that ends inside the header need not have the line in its report, so there the
        // JSON value is the one thing compared.
        if (length >= cart::HeaderEnd) {
            ASSERT_NE(told, report.end());
            EXPECT_NE(told->find("computed " + Hex(sum, 4)), std::string::npos) << *told;
        }
    }
}

// A 64 KB cart with a gap in its title, wrong check values, and a header that
// starts once its logo is right.
Bytes PatchSource() {
    Bytes source = cart::testing::MakeCart(65536, 7);
    // A zero after the third letter with more text behind it, so that a patch that rewrote the
    // title unasked would show.
    source[cart::TitleOffset + 3] = 0;
    // The size code fits the 64 KB, and the old licensee 51 ($33) keeps the Super Game Boy's
    // warning away. What is left wrong is the logo and the check values.
    source[cart::ROMSizeOffset] = 1;
    source[cart::OldLicenseeOffset] = 0x33;
    return source;
}

void StoreConsoleLogo(Bytes& cart) {
    // Taken from a cart that is made to start, so that these tests hold no logo of their own.
    const Bytes logoCart = cart::testing::MakeStartingCart(32768);
    std::copy(logoCart.begin() + cart::LogoOffset,
              logoCart.begin() + cart::LogoOffset + cart::LogoLength,
              cart.begin() + cart::LogoOffset);
}

// The options of one patch and the same change made by hand. The test applies edit to a copy of
// the source, stores the console's check values and compares the whole file, so that any other
// byte touched shows.
struct PatchCase {
    std::string name;
    std::vector<std::string> options;
    std::function<void(Bytes&)> edit;
    std::string verdict;
};

TEST(RomwickCliPatch, ChangesOnlyWhatIsNamedAndStoresTheConsolesCheckValues) {
    const std::vector<PatchCase> cases = {
        {"check values alone", {}, [](Bytes&) {}, "Will not start on the console"},
        {"title",
         {"--title", "Caf\xC3\xA9"},
         [](Bytes& c) {
             // The UTF-8 letter of two bytes, C3 A9, is stored as the one byte E9. The rest of the
             // fifteen bytes are zeros and clear the old title.
             const std::uint8_t title[15] = {'C', 'a', 'f', 0xE9};
             std::copy(std::begin(title), std::end(title), c.begin() + cart::TitleOffset);
         },
         "Will not start on the console"},
        {"cart type",
         {"--cart-type", "$C0"},
         [](Bytes& c) { c[cart::CartTypeOffset] = 0xC0; },
         "Will not start on the console"},
        {"SGB type",
         {"--sgb-type", " -1"},
         [](Bytes& c) { c[cart::SGBTypeOffset] = 0xFF; },
         "Will not start on the console"},
        {"logo", {"--fix-logo"}, StoreConsoleLogo, "Starts on the console"},
        {"all together",
         {"--title", "NEW", "--cart-type", "0", "--sgb-type", "$103", "--fix-logo"},
         [](Bytes& c) {
             const std::uint8_t title[15] = {'N', 'E', 'W'};
             std::copy(std::begin(title), std::end(title), c.begin() + cart::TitleOffset);
             c[cart::CartTypeOffset] = 0;
             // A number larger than a byte keeps its low byte here: $103 is 259, and 259 - 256 =
             // 3. In the case above, -1 becomes $FF in the same way.
             c[cart::SGBTypeOffset] = 3;
             StoreConsoleLogo(c);
         },
         "Starts on the console"},
    };
    for (const PatchCase& patch : cases) {
        // Saving onto the cart and saving elsewhere have to give the same bytes; with -o, the
        // source is compared too.
        for (const bool ontoItself : {true, false}) {
            SCOPED_TRACE(patch.name + (ontoItself ? ", onto itself" : ", with -o"));
            const TempDir dir;
            const Bytes source = PatchSource();
            const std::string cartPath = dir.Path("cart.gb");
            const std::string outPath = ontoItself ? cartPath : dir.Path("out.gb");
            WriteFile(cartPath, source);
            // Quiet: the changed-field lines have their own test.
            std::vector<std::string> args = {"patch", "-q"};
            args.insert(args.end(), patch.options.begin(), patch.options.end());
            if (!ontoItself) {
                args.insert(args.end(), {"-o", outPath});
            }
            args.push_back(cartPath);

            // Saved either way; a cart that will not start fails the make rule.
            const ProgramResult ran = RunCli(args);
            const bool starts = patch.verdict == "Starts on the console";
            // The status tells whether the cart starts, not whether it was saved: the file is
            // compared in both cases below.
            EXPECT_EQ(ran.status, starts ? 0 : 1);
            EXPECT_EQ(ran.err, starts ? ""
                                      : "romwick-cli: " + outPath +
                                            ": saved, but it will not start on the console\n");
            EXPECT_EQ(ran.out, outPath + ": " + patch.verdict + "\n");
            Bytes expected = source;
            patch.edit(expected);
            cart::testing::StoreConsoleValues(expected);
            EXPECT_EQ(ReadFile(outPath), expected);
            if (!ontoItself) {
                EXPECT_EQ(ReadFile(cartPath), source);
            }
        }
    }
}

// Names and contents of what lies under a folder, to be compared before and after a run. A pipe or
// a socket gets empty bytes and is not opened, as reading a pipe without a writer would not
// return.
std::map<std::string, Bytes> FolderBytes(const fs::path& folder) {
    std::map<std::string, Bytes> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        files[entry.path().string()] = entry.is_regular_file() ? ReadFile(entry.path()) : Bytes{};
    }
    return files;
}

// The window's messages, and after them what the window shows beside them
// (the system's words) or a user needs to know (which folder is missing).
TEST(RomwickCliPatch, RefusesWrongTextsAndPathsSayingWhyAndWritesNothing) {
    // All the cases share one folder, which works because none of them may change it: its contents
    // are compared after each run.
    const TempDir dir;
    const std::string cartPath = dir.Path("cart.gb");
    const std::string out = dir.Path("out.gb");
    WriteFile(cartPath, PatchSource());
    ASSERT_EQ(::mkfifo(dir.Path("fifo.gb").c_str(), 0644), 0);
    // Binding a socket to a path is what makes a file of that kind; nothing ever connects to it.
    // It stays open until the cases are through.
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir.Path("socket.gb");
    // The path and its closing zero have to fit into sun_path. The zero comes from the structure's
    // own initialization, as copy does not write one.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // The arguments after patch, and the message after the program's name. Of a path with several
    // folders missing, the first missing one is named: for none/deeper/out.gb that is none.
    // 4294967296 is 2 to the 32nd, one more than 32 bits hold.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--title", "ABCDEFGHIJKLMNOP", cartPath},
         "--title: 'ABCDEFGHIJKLMNOP' is longer than 15 characters"},
        {{"--title", "A\xE2\x82\xAC", cartPath},
         "--title: 'A\xE2\x82\xAC' has a character that a cart title can't hold"},
        {{"--title", "\xFF", cartPath},
         "--title: $'\\377' has a character that a cart title can't hold"},
        {{"--cart-type", "x1", "-o", out, cartPath},
         "--cart-type: 'x1' is not a valid integer value"},
        {{"--sgb-type", "", cartPath}, "--sgb-type: '' is not a valid integer value"},
        {{"--cart-type", "4294967296", cartPath},
         "--cart-type: '4294967296' is not a valid integer value"},
        {{dir.Path("none.gb")}, dir.Path("none.gb") + ": File not found"},
        {{dir.Path("fifo.gb")}, dir.Path("fifo.gb") + ": I/O error 19: No such device"},
        {{socketPath}, socketPath + ": I/O error 6: No such device or address"},
        {{"-o", dir.Path("."), cartPath}, dir.Path(".") + ": I/O error 21: Is a directory"},
        {{"-o", dir.Path("none/out.gb"), cartPath},
         dir.Path("none/out.gb") + ": Invalid filename: no folder '" + dir.Path("none") + "'"},
        {{"-o", dir.Path("none/deeper/out.gb"), cartPath},
         dir.Path("none/deeper/out.gb") + ": Invalid filename: no folder '" + dir.Path("none") +
             "'"},
        {{dir.Path("none/cart.gb")},
         dir.Path("none/cart.gb") + ": Invalid filename: no folder '" + dir.Path("none") + "'"},
        {{"-o", cartPath + "/out.gb", cartPath},
         cartPath + "/out.gb: Invalid filename: '" + cartPath + "' is not a folder"},
        {{"-o", dir.Path(std::string(300, 'n') + ".gb"), cartPath},
         dir.Path(std::string(300, 'n') + ".gb") + ": Invalid filename: File name too long"},
    };
    const std::map<std::string, Bytes> before = FolderBytes(dir.Root());
    for (const auto& [options, message] : cases) {
        SCOPED_TRACE(message);
        std::vector<std::string> args = {"patch"};
        args.insert(args.end(), options.begin(), options.end());
        const ProgramResult ran = RunCli(args);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.out, "");
        EXPECT_EQ(ran.err, "romwick-cli: " + message + "\n");
        // Also finds files that were added, such as a half-written out.gb, and not just a changed
        // cart.
        EXPECT_EQ(FolderBytes(dir.Root()), before);
    }
    ::close(socket);
}

TEST(RomwickCliPatch, RefusesACartTheUserMayNotWrite) {
    const TempDir dir;
    const std::string cartPath = dir.Path("cart.gb");
    const Bytes source = PatchSource();
    WriteFile(cartPath, source);
    // Readable by everyone and writable by none. Root could write it all the same, hence the plain
    // user in the run.
    fs::permissions(cartPath,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const ProgramResult ran = RunCli({"patch", cartPath}, AsPlainUser);
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "romwick-cli: " + cartPath + ": File access denied\n");
    EXPECT_EQ(ReadFile(cartPath), source);
    // The cart is still the one entry, so no temporary file was left by the refused save.
    EXPECT_EQ(FolderBytes(dir.Root()).size(), 1u);
}

// Files that no cart is, each told at once rather than read to its end: sparse
// files of a terabyte and of the largest length there can be, and a link named
// like a cart to /proc/self/pagemap, a regular file by its status that gives
// gigabytes.
struct NoCartCase {
    // Also the last part of the test's name, so that it may hold letters and digits alone.
    const char* name;
    std::uint64_t length; // of a sparse file; 0 for the link
    std::string message;  // after the quoted path
};

// Found by GoogleTest through its name and its argument's type; without it, a failing case would
// be shown as raw bytes.
void PrintTo(const NoCartCase& c, std::ostream* os) {
    *os << c.name;
}

// Makes the file of one case and leaves its path in path, or skips the case where no folder takes
// it. The second folder is made by hand and so has to be removed by hand.
class RomwickCliNoCart : public ::testing::TestWithParam<NoCartCase> {
  protected:
    void SetUp() override {
        const NoCartCase& c = GetParam();
        // The length 0 marks the link, whose target says by its size that it is empty and then
        // goes on giving bytes.
        if (c.length == 0) {
            fs::create_symlink("/proc/self/pagemap", dir.Path("a.gb"));
            path = dir.Path("a.gb");
            return;
        }
        // tmpfs takes a file of any length, where the test's folder may not.
        std::string memory = "/dev/shm/romwick-XXXXXX";
        // Where there is no /dev/shm to write to, memoryFolder stays empty and is passed over
        // below.
        if (::mkdtemp(memory.data()) != nullptr) {
            memoryFolder = memory;
        }
        // The test's own folder comes first, and the one in memory is the way out when it refuses.
        for (const std::string& folder : {dir.Root().string(), memoryFolder}) {
            if (folder.empty()) {
                continue;
            }
            WriteFile(folder + "/a.gb", {});
            // Growing an empty file writes no data, so even a terabyte takes next to no room.
            if (::truncate((folder + "/a.gb").c_str(), static_cast<off_t>(c.length)) == 0) {
                path = folder + "/a.gb";
                return;
            }
        }
        GTEST_SKIP() << "neither the test's folder nor /dev/shm takes a file that long";
    }
    void TearDown() override {
        if (!memoryFolder.empty()) {
            fs::remove_all(memoryFolder);
        }
    }

    TempDir dir;
    std::string memoryFolder;
    std::string path;
};

// A generous bound on runs that take milliseconds: a run killed by it fails.
ProgramResult RunCliWithin20Seconds(const std::vector<std::string>& args) {
    // timeout sends SIGKILL after 20 seconds, which no program can catch. The status is then not
    // the 1 that the test expects, so that a program reading on without end fails instead of
    // holding up the tests.
    std::vector<std::string> command = {"timeout", "-s", "KILL", "20", std::getenv("ROMWICK_CLI")};
    command.insert(command.end(), args.begin(), args.end());
    return RunProgram(command);
}

// Both commands have to refuse the file with the same words: check in the cart's line on standard
// output, patch on standard error.
TEST_P(RomwickCliNoCart, IsToldAtOnceByCheckAndPatch) {
    const std::string message = "'" + path + "' " + GetParam().message;
    const ProgramResult checked = RunCliWithin20Seconds({"check", path});
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.out, path + ": Could not be read: " + message +
                               "\n1 cart: 0 start, 0 start with warnings, 0 will not start, 1 "
                               "could not be read\n");
    EXPECT_EQ(checked.err, "");

    const ProgramResult patched = RunCliWithin20Seconds({"patch", "--title", "NEW", path});
    EXPECT_EQ(patched.status, 1);
    EXPECT_EQ(patched.err, "romwick-cli: " + path + ": " + message + "\n");
    EXPECT_EQ(patched.out, "");
}

// 1 << 40 is the 1099511627776 of the first message, and INT64_MAX the largest length that a
// signed 64-bit file offset can tell.
INSTANTIATE_TEST_SUITE_P(
    Files, RomwickCliNoCart,
    ::testing::Values(NoCartCase{"OneTerabyte", std::uint64_t{1} << 40,
                                 "is 1099511627776 bytes, larger than any cart"},
                      NoCartCase{"TheLargestFileThereCanBe", std::uint64_t{INT64_MAX},
                                 "is 9223372036854775807 bytes, larger than any cart"},
                      NoCartCase{"LinkToPagemap", 0,
                                 "is not a regular cart file: it gives more bytes than its size"}),
    [](const auto& info) { return info.param.name; });

// Covers lines with no command, an unknown one, missing values, a shortened option and too many
// carts. What they share is checked: status 2, nothing on standard output and a single line that
// leads to --help.
TEST(RomwickCliCommandLine, AWrongOneExitsWith2AndOneLineSayingWhy) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"fix", "a.gb"},
        {"--verbose"},
        {"check"},
        {"check", "--jobs", "0", "a.gb"},
        {"check", "--jobs", "many", "a.gb"},
        {"check", "--jobs"},
        {"check", "--vers", "a.gb"},
        {"patch"},
        {"patch", "a.gb", "b.gb"},
        {"patch", "--title"},
        {"patch", "--json", "a.gb"},
    };
    for (const std::vector<std::string>& args : cases) {
        std::string shown;
        for (const std::string& arg : args) {
            shown += " " + arg;
        }
        SCOPED_TRACE(shown);
        const ProgramResult ran = RunCli(args);
        EXPECT_EQ(ran.status, 2);
        EXPECT_EQ(ran.out, "");
        const std::vector<std::string> lines = Lines(ran.err);
        ASSERT_EQ(lines.size(), 1u);
        // rfind with the position 0 looks at the front alone, which makes it a test for how the
        // line starts.
        EXPECT_EQ(lines[0].rfind("romwick-cli", 0), 0u);
        EXPECT_NE(lines[0].find("--help"), std::string::npos);
    }
}

// A script that keeps the help or the version in a file has to learn when nothing arrived, so the
// same call is made once into a file and once into a full device.
TEST(RomwickCliCommandLine, HelpAndVersionFailWhenTheirOutputCannotBeWritten) {
    const std::vector<std::vector<std::string>> cases = {
        {"--help"}, {"--version"}, {"check", "--help"}, {"patch", "--help"}};
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(args.front() + " " + args.back());
        const TempDir dir;
        const ProgramResult written = RunCli(args, ToFile(dir.Path("out")));
        EXPECT_EQ(written.status, 0);
        const std::string text = TextOf(dir.Path("out"));
        if (args.back() == "--version") {
            EXPECT_EQ(text, "romwick-cli " ROMWICK_VERSION "\n");
        } else {
            // Each help has to list the three statuses in the form that the exit status table is
            // written in, a digit between two pairs of blanks.
            for (const char* status : {"  0  ", "  1  ", "  2  "}) {
                EXPECT_NE(text.find(status), std::string::npos) << status;
            }
        }
        // /dev/full can be opened like a file, but writing to it fails with "No space left on
        // device".
        const ProgramResult full = RunCli(args, ToFile("/dev/full"));
        EXPECT_EQ(full.status, 1);
        EXPECT_EQ(full.err, "romwick-cli: standard output: No space left on device\n");
    }
}

// The cart itself starts, so the status 1 comes from the output alone.
TEST(RomwickCliCheck, AFullOutputIsAFailure) {
    const TempDir dir;
    WriteFile(dir.Path("a.gb"), cart::testing::MakeStartingCart(32768));
    const ProgramResult ran = RunCli({"check", dir.Path("a.gb")}, ToFile("/dev/full"));
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "romwick-cli: standard output: No space left on device\n");
}

// Many names of one cart on a slow disk (each read waits), so that the run
// lasts seconds however fast the machine: long enough for the line to show.
TEST(RomwickCliCheck, ShowsProgressOnATerminalOnly) {
    const TempDir dir;
    const std::string carts = dir.Path("carts");
    fs::create_directory(carts);
    WriteFile(carts + "/0.gb", cart::testing::MakeCart(64 << 10));
    constexpr int Carts = 300;
    for (int i = 1; i < Carts; ++i) {
        fs::create_hard_link(carts + "/0.gb", carts + "/" + std::to_string(i) + ".gb");
    }
    // A sanitized program lets the slow disk come first.
    const std::string command =
        std::string("env LD_PRELOAD='" ROMWICK_SLOW_DISK "' ROMWICK_SLOW_FILE='") + carts +
        "/0.gb'" + " ASAN_OPTIONS=verify_asan_link_order=0 '" + std::getenv("ROMWICK_CLI") +
        "' check --jobs 1 '" + carts + "'";
    const ProgramResult terminal = RunProgram({"script", "-qec", command, "/dev/null"});
    EXPECT_EQ(terminal.status, 1);
    EXPECT_NE(terminal.out.find("\r\033[KChecked "), std::string::npos)
        << terminal.out.substr(0, 200);
    EXPECT_NE(terminal.out.find(" of " + std::to_string(Carts) + " carts"), std::string::npos);
    // Cleared at the end: no count is left standing.
    const std::size_t last = terminal.out.rfind("Checked ");
    EXPECT_NE(terminal.out.find("\r\033[K", last), std::string::npos);
    EXPECT_EQ(terminal.out.find("Checked ", terminal.out.rfind(std::to_string(Carts) + " carts: ")),
              std::string::npos);

    const ProgramResult file = RunCli({"check", "--jobs", "1", carts});
    EXPECT_EQ(file.status, 1);
    EXPECT_EQ(file.err, "");
    EXPECT_EQ(file.out.find("Checked "), std::string::npos);
}

// A chain of folders with long names, deeper than any path that one call can
// take: made and removed one folder at a time from descriptors. Each folder
// holds empty carts before its folder and one after it.
class DeepTree {
  public:
    // Makes depth folders, one in the other, with their carts. Each step works from the descriptor
    // of the folder just made, since from some level on the whole path is too long for any call.
    DeepTree(const std::string& root, std::size_t depth, std::size_t cartsBefore)
        : root_(root), depth_(depth), cartsBefore_(cartsBefore) {
        int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (std::size_t level = 0; level < depth; ++level) {
            for (const std::string& name : CartNames()) {
                const int cart =
                    ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                EXPECT_GE(cart, 0) << name;
                ::close(cart);
            }
            EXPECT_EQ(::mkdirat(folder, FolderName.c_str(), 0755), 0);
            // The inner folder is opened before the outer one is closed, so that one or two
            // descriptors are enough for any depth.
            const int inner = ::openat(folder, FolderName.c_str(), O_RDONLY | O_DIRECTORY);
            ::close(folder);
            folder = inner;
        }
        ::close(folder);
    }
    // A folder can be removed only when it is empty, so this opens the chain down to its end and
    // then removes from the deepest upwards. That needs depth + 1 descriptors at a time, 51 for a
    // tree of 50.
    ~DeepTree() {
        std::vector<int> folders{::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        for (std::size_t level = 0; level < depth_; ++level) {
            folders.push_back(
                ::openat(folders.back(), FolderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        }
        // Counts from depth - 1 down to 0: the comparison comes before the decrement, so that the
        // unsigned level is not compared after passing below zero.
        for (std::size_t level = depth_; level-- > 0;) {
            ::close(folders[level + 1]);
            for (const std::string& name : CartNames()) {
                ::unlinkat(folders[level], name.c_str(), 0);
            }
            ::unlinkat(folders[level], FolderName.c_str(), AT_REMOVEDIR);
        }
        ::close(folders[0]);
    }

    // Each cart's path, in the order a check finds them.
    std::vector<std::string> CartPaths() const {
        std::vector<std::string> paths;
        AddPaths(root_, 0, paths);
        return paths;
    }

  private:
    inline static const std::string FolderName = std::string(200, 'd');

    // The names that start with c sort before the folder's, which is all d, and z.gb after it. A
    // check thus has to come back to each folder when it is through with the inner one. Counting
    // from 100 keeps three digits for up to 900 carts.
    std::vector<std::string> CartNames() const {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < cartsBefore_; ++i) {
            names.push_back("c" + std::to_string(100 + i) + ".gb");
        }
        names.push_back("z.gb");
        return names;
    }
    // Follows the order of names: the carts before the folder, then what is inside it, then z.gb.
    // With two levels and one cart before, that is c100, d/c100, d/z, z.
    void AddPaths(const std::string& folder, std::size_t level,
                  std::vector<std::string>& paths) const {
        // The innermost folder is made empty and has no paths to add.
        if (level == depth_) {
            return;
        }
        const std::vector<std::string> names = CartNames();
        for (std::size_t i = 0; i < cartsBefore_; ++i) {
            paths.push_back(folder + "/" + names[i]);
        }
        AddPaths(folder + "/" + FolderName, level + 1, paths);
        paths.push_back(folder + "/z.gb");
    }

    std::string root_;
    std::size_t depth_;
    std::size_t cartsBefore_;
};

// The two lines that a check writes for an empty cart, for all the paths in their order and
// without a summary.
std::vector<std::string> EmptyCartLines(const std::vector<std::string>& paths) {
    std::vector<std::string> lines;
    for (const std::string& path : paths) {
        lines.push_back(path + ": Will not start on the console");
        lines.push_back("  stops: File: 0 ($0) bytes, lacks header bytes 256 ($0100) to 335 "
                        "($014F): the console stops.");
    }
    return lines;
}

// Fifty levels with 29 carts before the folder and one after it make 1500. Two numbers of jobs
// have to bring the same lines in the same order.
TEST(RomwickCliFolders, ATreeDeeperThanAnyPathIsFoundWhole) {
    const TempDir dir;
    const DeepTree tree(dir.Root().string(), 50, 29);
    const std::vector<std::string> paths = tree.CartPaths();
    ASSERT_EQ(paths.size(), 1500u);
    // More than half of them lie deeper than a path that one call can take.
    ASSERT_GT(std::count_if(paths.begin(), paths.end(),
                            [](const std::string& path) { return path.size() > PATH_MAX; }),
              750);
    std::vector<std::string> expected = EmptyCartLines(paths);
    expected.push_back(
        "1500 carts: 0 start, 0 start with warnings, 1500 will not start, 0 could not be read");
    for (const std::string jobs : {"1", "8"}) {
        SCOPED_TRACE(jobs);
        const ProgramResult ran = RunCli({"check", "--jobs", jobs, dir.Root().string()});
        EXPECT_EQ(Lines(ran.out), expected);
        EXPECT_EQ(ran.err, "");
        EXPECT_EQ(ran.status, 1);
    }
}

// The program run by sh after limit, a ulimit command.
ProgramResult RunCliLimited(const std::string& limit, std::vector<std::string> args) {
    // sh takes the argument after its command as $0, here the program, and the others as "$@", so
    // that names with blanks stay whole. exec puts the program in the shell's place, and its
    // status is the one returned.
    args.insert(args.begin(),
                {"sh", "-c", limit + " && exec \"$0\" \"$@\"", std::getenv("ROMWICK_CLI")});
    return RunProgram(args);
}

TEST(RomwickCliResources, DescriptorsThatRunOutEndTheRunWithOneLineAfterWhatWasDone) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own where the program has "
                    "run out of them: its check of a thread's end then reports a false error";
#endif
    // Each folder keeps its descriptor while the cart after its folder is to be
    // opened, so that the chain needs one a level.
    const TempDir dir;
    // Forty levels against the 24 descriptors allowed below, so that they run out on the way down.
    const DeepTree tree(dir.Root().string(), 40, 1);
    const std::vector<std::string> all = EmptyCartLines(tree.CartPaths());
    const ProgramResult ran =
        RunCliLimited("ulimit -n 24", {"check", "--jobs", "1", dir.Root().string()});
    EXPECT_EQ(ran.status, 1);
    const std::vector<std::string> told = Lines(ran.err);
    ASSERT_EQ(told.size(), 1u) << ran.err;
    // The message has to name the place in the chain where it happened. How deep that is depends
    // on what else the program holds open, so just the path's start and end are checked.
    EXPECT_TRUE(told[0].starts_with("romwick-cli: " + dir.Root().string() + "/ddd")) << told[0];
    EXPECT_TRUE(told[0].ends_with("ddd: Too many open files")) << told[0];
    // The carts before the failure, in their order, and no summary.
    const std::vector<std::string> written = Lines(ran.out);
    EXPECT_GT(written.size(), 0u);
    ASSERT_LT(written.size(), all.size());
    // What was written is the front part of the full report, with no cart left out and no line out
    // of order.
    EXPECT_TRUE(std::equal(written.begin(), written.end(), all.begin()));
}

// Threads that can't be started must not fail the run: the work has to be done by those that
// could, with the same output.
TEST(RomwickCliResources, LittleMemoryMeansFewerJobsAndTheSameOutput) {
    // Every thread's stack takes its share of the address space that the limit allows.
    const std::string limit = "ulimit -v 150000";
    // First finds out whether the program runs under the limit at all, as otherwise the test would
    // tell of the build and not of the jobs.
    if (RunCliLimited(limit, {"--version"}).status != 0) {
        GTEST_SKIP() << "romwick-cli does not start at all under '" << limit
                     << "' here (a sanitizer's build reserves more)";
    }
    const TempDir dir;
    std::vector<std::string> expected;
    for (std::uint32_t i = 0; i < 100; ++i) {
        // Spread over ten folders by the last digit: number 37 becomes 7/37.gb.
        const std::string path = dir.Path(std::to_string(i % 10) + "/" + std::to_string(i) + ".gb");
        fs::create_directories(fs::path(path).parent_path());
        WriteFile(path, cart::testing::MakeStartingCart(32768, i + 1));
    }
    // The run without a limit is what the limited ones are held against, byte for byte.
    const ProgramResult unlimited = RunCli({"check", "--jobs", "64", dir.Root().string()});
    for (const std::string jobs : {"64", "1024"}) {
        SCOPED_TRACE(jobs);
        const ProgramResult ran =
            RunCliLimited(limit, {"check", "--jobs", jobs, dir.Root().string()});
        EXPECT_EQ(ran.status, 0);
        EXPECT_EQ(ran.err, "");
        EXPECT_EQ(ran.out, unlimited.out);
    }
}

// The two numbers just outside the range, a word, a negative one, a number with a letter after it
// and an empty text. The last two must not pass as 2 and as a default.
TEST(RomwickCliCommandLine, AWrongJobCountSaysWhatItTakes) {
    for (const std::string jobs : {"0", "1025", "many", "-1", "2x", ""}) {
        SCOPED_TRACE(jobs);
        const ProgramResult ran = RunCli({"check", "--jobs", jobs, "a.gb"});
        EXPECT_EQ(ran.status, 2);
        EXPECT_NE(ran.err.find("--jobs: takes a whole number from 1 to 1024"), std::string::npos)
            << ran.err;
    }
}

} // namespace

namespace {

// The findings of a cart with a wrong complement and a RAM size that its
// mapper has no RAM for, as check --json gives them.
TEST(RomwickCliCheck, FindingsCarryTheirFieldSeverityAndMends) {
    const TempDir dir;
    Bytes bytes = cart::testing::MakeStartingCart(32768);
    // Mapper 0 is a ROM-only cart, which a RAM size contradicts. The complement is spoiled too,
    // and the checksum stored last to be right over both, which leaves two findings that can be
    // mended.
    bytes[cart::MapperOffset] = 0x00;  // ROM only
    bytes[cart::RAMSizeOffset] = 0x03; // 32 KiB that no ROM-only cart has
    // Turns over all eight bits, so that the stored value is surely not the right one any more.
    bytes[cart::ComplementOffset] ^= 0xFF;
    StoreCheckSumOnly(bytes);
    const std::string path = dir.Path("cart.gb");
    WriteFile(path, bytes);

    const ProgramResult json = RunCli({"check", "--json", path});
    const nlohmann::json findings = nlohmann::json::parse(Lines(json.out).at(0))["findings"];
    // Looks a finding up by its field, so that the test does not hang on the order of the
    // findings. A field that is missing fails the test and gives a null value.
    const auto find = [&](const std::string& field) {
        for (const nlohmann::json& finding : findings) {
            if (finding["field"] == field) {
                return finding;
            }
        }
        ADD_FAILURE() << "no finding for " << field;
        return nlohmann::json();
    };
    const nlohmann::json complement = find("header complement");
    EXPECT_EQ(complement["severity"], "stops");
    // Asserted, since the element 0 is used next and a constant JSON array must not be read beyond
    // its end.
    ASSERT_EQ(complement["mends"].size(), 1u);
    EXPECT_EQ(complement["mends"][0]["kind"], "store_check_values");
    const nlohmann::json ram = find("RAM size");
    EXPECT_NE(ram["severity"], "note");
    ASSERT_FALSE(ram["mends"].empty());
    // The first mend offered has to be the one that sets the RAM size to none, the code 0, rather
    // than one that changes the mapper.
    const nlohmann::json& setNone = ram["mends"][0];
    EXPECT_EQ(setNone["kind"], "store_fields");
    EXPECT_EQ(setNone["values"][0]["field"], "RAM size");
    EXPECT_EQ(setNone["values"][0]["bytes"], nlohmann::json::array({0}));

    // Text says the mends where everything is asked for, and only then.
    const auto mendLines = [](const std::string& out) {
        const std::vector<std::string> lines = Lines(out);
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("    mend: ");
        });
    };
    EXPECT_EQ(mendLines(RunCli({"check", path}).out), 0);
    // Two findings with one mend each at the least; other checks may add more.
    EXPECT_GE(mendLines(RunCli({"check", "--verbose", path}).out), 2);
}

} // namespace

namespace {

// A freshly linked cart: code and data, its header all zero.
Bytes ZeroHeaderCart(std::size_t size = 32768) {
    Bytes bytes = cart::testing::MakeCart(size);
    std::fill(bytes.begin() + cart::HeaderOffset, bytes.begin() + cart::HeaderEnd, 0);
    return bytes;
}

// Sets all the fields at once and compares the whole file, so that a value that lands in its
// neighbour's place shows. The values are spelled in the ways that a user might: names in any case
// or order, a size with its unit, and numbers after 0x or $.
TEST(RomwickCliPatch, LongOptionsWriteEachFieldAsTheHeaderHoldsIt) {
    const TempDir dir;
    const std::string path = dir.Path("game.gb");
    WriteFile(path, ZeroHeaderCart());
    const ProgramResult ran = RunCli({"patch",
                                      "--title",
                                      "GAME",
                                      "--game-id",
                                      "ABCD",
                                      "--mapper",
                                      "mbc5 + battery+ram",
                                      "--rom-size",
                                      "0",
                                      "--ram-size",
                                      "8KiB",
                                      "--destination",
                                      "overseas",
                                      "--old-licensee",
                                      "0x33",
                                      "--licensee",
                                      "01",
                                      "--rom-version",
                                      "$02",
                                      path});
    EXPECT_EQ(ran.status, 1) << ran.err; // no boot logo: it will not start

    Bytes expected = ZeroHeaderCart();
    // The length is given because the text has zeros inside, where a plain literal would end. Four
    // letters, seven zeros and the four of the game id make the fifteen bytes: the id takes the
    // end of the title.
    const std::string title("GAME\0\0\0\0\0\0\0ABCD", cart::TitleLength);
    std::copy(title.begin(), title.end(), expected.begin() + cart::TitleOffset);
    expected[cart::NewLicenseeOffset] = '0';
    expected[cart::NewLicenseeOffset + 1] = '1';
    // The name was given in small letters, with blanks and with its parts the other way round, and
    // still means MBC5+RAM+BATTERY, $1B. The RAM size 8KiB is the code 2.
    expected[cart::MapperOffset] = 0x1B;
    expected[cart::RAMSizeOffset] = 0x02;
    expected[cart::DestinationOffset] = 0x01;
    expected[cart::OldLicenseeOffset] = 0x33;
    expected[cart::VersionOffset] = 0x02;
    cart::testing::StoreConsoleValues(expected);
    EXPECT_EQ(ReadFile(path), expected);
}

TEST(RomwickCliPatch, BadValuesAreToldAndWriteNothing) {
    const struct {
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {{"--mapper", "MBC2+RAM"},
         "--mapper: no mapper has that name; nearest: MBC2, MBC2+BATTERY"},
        {{"--mapper", "300"}, "--mapper: must be 0 to 255 ($FF)"},
        {{"--rom-version", "256"}, "--rom-version: must be 0 to 255 ($FF)"},
        {{"--old-licensee", "-1"}, "--old-licensee: must be 0 to 255 ($FF)"},
        {{"--ram-size", "3KiB"}, "--ram-size: no RAM size code is that size"},
        {{"--ram-size", "8MB"}, "--ram-size: a size is a number of KiB: 8KiB"},
        {{"--licensee", "1"}, "--licensee: must be 2 characters"},
        {{"--game-id", "ABC\x01"}, "--game-id: only printable ASCII characters fit"},
        {{"--game-id", "abcd"}, "--game-id: only capitals and digits make a manufacturer code"},
        {{"-i", "AB-1"}, "--game-id: only capitals and digits make a manufacturer code"},
        {{"--game-id", "ABCD", "--title", "TWELVE CHARS"},
         "--title: at most 11 characters beside a game id"},
        {{"--pad=256"}, "--pad: must be 0 to 255 ($FF)"},
        {{"-p", "0x1FF"}, "--pad: must be 0 to 255 ($FF)"},
        {{"--pad=abc"}, "--pad: 'abc' is not a valid integer value"},
    };
    for (const auto& [options, message] : cases) {
        SCOPED_TRACE(message);
        const TempDir dir;
        const std::string path = dir.Path("game.gb");
        WriteFile(path, ZeroHeaderCart());
        std::vector<std::string> args = {"patch"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(path);
        const ProgramResult ran = RunCli(args);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.err, "romwick-cli: " + message + "\n");
        EXPECT_EQ(ReadFile(path), ZeroHeaderCart());
    }
}

TEST(RomwickCliPatch, MapperHelpListsTheNamesAndMendFixesWhatItCan) {
    const TempDir dir;
    const std::string path = dir.Path("game.gb");
    WriteFile(path, ZeroHeaderCart());
    // Asking for the names is no patch: it ends with 0 and leaves the cart alone although one is
    // given. The word is taken in capitals too.
    const ProgramResult help = RunCli({"patch", "--mapper", "HELP", path});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("MBC5+RAM+BATTERY ($1B)\n"), std::string::npos);
    EXPECT_EQ(ReadFile(path), ZeroHeaderCart());

    // ROM only with 32 KiB of RAM: the one mend sets the RAM size to none.
    Bytes bytes = cart::testing::MakeStartingCart(32768);
    bytes[cart::MapperOffset] = 0x00;
    bytes[cart::RAMSizeOffset] = 0x03;
    WriteFile(path, bytes);
    EXPECT_EQ(RunCli({"patch", "--mend", path}).status, 0);
    // Worked out by hand from the cart before the mend: the RAM size is the one field that may
    // differ, apart from the check values that belong to it.
    bytes[cart::RAMSizeOffset] = 0x00;
    cart::testing::StoreConsoleValues(bytes);
    EXPECT_EQ(ReadFile(path), bytes);
}

} // namespace

namespace {

// Goes from a dry run to a quiet one and then to a plain one on the same cart. The order matters:
// the first two must leave it unchanged for the third, which is held against the same list of
// changes.
TEST(RomwickCliPatch, TellsEachChangedFieldUnlessQuietAndDryRunWritesNothing) {
    const TempDir dir;
    const std::string path = dir.Path("game.gb");
    Bytes bytes = cart::testing::MakeStartingCart(32768);
    // The check values are left as they were before these edits, so that they are among the
    // changes that the patch has to tell.
    bytes[cart::MapperOffset] = 0x00;
    bytes[cart::VersionOffset] = 0x00;
    bytes[cart::TitleOffset] = 0x1B; // an escape, shown quoted
    WriteFile(path, bytes);
    Bytes patched = bytes;
    patched[cart::MapperOffset] = 0x1B;
    patched[cart::VersionOffset] = 0x02;
    cart::testing::StoreConsoleValues(patched);
    // The check values are shown in hexadecimal alone, unlike the fields above them: hex(27, 2) is
    // "$1B".
    const auto hex = [](unsigned value, int digits) {
        std::ostringstream text;
        text << '$' << std::uppercase << std::hex << std::setw(digits) << std::setfill('0')
             << value;
        return text.str();
    };
    // The lines in the order expected, the fields that were asked for first and then the two check
    // values that follow from them.
    const std::vector<std::string> changes = {
        "Mapper: ROM ONLY ($00) -> MBC5+RAM+BATTERY ($1B)",
        "Version: 0 ($00) -> 2 ($02)",
        "Header complement: " + hex(bytes[cart::ComplementOffset], 2) + " -> " +
            hex(patched[cart::ComplementOffset], 2),
        "Global checksum: " + hex(cart::testing::StoredCheckSumOf(bytes), 4) + " -> " +
            hex(cart::testing::StoredCheckSumOf(patched), 4),
    };
    const std::vector<std::string> args = {"patch", "--mapper", "MBC5+RAM+BATTERY", "--rom-version",
                                           "2"};
    // Puts the extra options between the common ones and the cart, so that the runs differ in
    // those alone.
    const auto run = [&](std::vector<std::string> extra) {
        std::vector<std::string> all = args;
        all.insert(all.end(), extra.begin(), extra.end());
        all.push_back(path);
        return RunCli(all);
    };

    // Dry: the same lines and status, the file as it was.
    const ProgramResult dry = run({"--dry-run"});
    EXPECT_EQ(Lines(dry.err), changes);
    EXPECT_EQ(dry.status, 0);
    // The verdict is the one for the cart as it would be after the patch, though nothing is
    // written.
    EXPECT_EQ(Lines(dry.out).back(), path + ": Starts on the console");
    EXPECT_EQ(ReadFile(path), bytes);

    // Saved under another name, to leave the cart as it is for the next run.
    const ProgramResult quiet = run({"-q", "-o", dir.Path("quiet.gb")});
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(ReadFile(dir.Path("quiet.gb")), patched);

    const ProgramResult told = run({});
    EXPECT_EQ(Lines(told.err), changes);
    EXPECT_EQ(ReadFile(path), patched);
    // Nothing left to change: no lines.
    EXPECT_EQ(run({}).err, "");

    // A title from the cart is shown as the other lines show such texts.
    const ProgramResult title = RunCli({"patch", "--dry-run", "--title", "NEW", path});
    // The title that is replaced starts with an escape byte, which has to be shown quoted and must
    // not reach the terminal.
    EXPECT_NE(title.err.find("Title: $'\\033'"), std::string::npos) << title.err;
}

} // namespace

namespace {

// The boot logo as a cart that starts holds it.
void StoreLogo(Bytes& bytes) {
    // The logo's bytes alone are copied; the check values are the caller's to store afterwards.
    const Bytes starting = cart::testing::MakeStartingCart(32768);
    std::copy_n(starting.begin() + cart::LogoOffset, cart::LogoLength,
                bytes.begin() + cart::LogoOffset);
}

// Short options have to work as in existing build files: bundled, with the value joined or after a
// blank, and before or after the cart. The expected bytes are made by hand from a header of zeros.
TEST(RomwickCliPatch, OneLetterOptionsWriteWhatBuildFilesExpect) {
    const struct {
        std::string name;
        std::vector<std::string> args; // CART stands for the cart
        std::function<void(Bytes&)> expect;
    } cases[] = {
        {"a Makefile line",
         {"-v", "-t", "GAME", "-m", "MBC5+RAM+BATTERY", "-r", "3", "CART"},
         [](Bytes& b) {
             // -v puts the logo in; the check values, which any patch stores, are added for all
             // the cases below.
             StoreLogo(b);
             std::copy_n("GAME", 4, b.begin() + cart::TitleOffset);
             b[cart::MapperOffset] = 0x1B;
             b[cart::RAMSizeOffset] = 0x03;
         }},
        {"bundled, the value after",
         {"-jvsct", "A TITLE", "CART"},
         [](Bytes& b) {
             // A bundle is read letter by letter: j sets the destination to 1, v the logo, s the
             // SGB type to 3, c the cart type to $80, and t, which needs a value, takes the next
             // argument.
             StoreLogo(b);
             std::copy_n("A TITLE", 7, b.begin() + cart::TitleOffset);
             b[cart::DestinationOffset] = 0x01;
             b[cart::SGBTypeOffset] = 0x03;
             b[cart::CartTypeOffset] = 0x80;
         }},
        {"bundled flags",
         {"CART", "-vC"},
         [](Bytes& b) {
             StoreLogo(b);
             // The capital C is another option than the small c: $C0 instead of $80.
             b[cart::CartTypeOffset] = 0xC0;
         }},
        {"values joined, after the cart",
         {"CART", "-kP8", "-l0x33", "-n$02", "-iABCD", "-r", "2"},
         [](Bytes& b) {
             // Without a blank, what follows the letter is its value: -kP8 stores "P8" as the new
             // licensee, and -l0x33 stores $33 as the old one. No -v is given, so the logo stays
             // zero.
             b[cart::NewLicenseeOffset] = 'P';
             b[cart::NewLicenseeOffset + 1] = '8';
             b[cart::OldLicenseeOffset] = 0x33;
             b[cart::VersionOffset] = 0x02;
             std::copy_n("ABCD", 4, b.begin() + cart::ManufacturerCodeOffset);
             b[cart::RAMSizeOffset] = 0x02;
         }},
        {"a mapper by number and a quiet run",
         {"-qm", "0x1b", "CART"},
         [](Bytes& b) { b[cart::MapperOffset] = 0x1B; }},
    };
    for (const auto& [name, args, expect] : cases) {
        SCOPED_TRACE(name);
        const TempDir dir;
        const std::string path = dir.Path("game.gb");
        WriteFile(path, ZeroHeaderCart());
        std::vector<std::string> all = {"patch"};
        for (const std::string& arg : args) {
            // The cart's path exists only from here on, so the mark in the table is replaced at
            // the place where it stands.
            all.push_back(arg == "CART" ? path : arg);
        }
        const ProgramResult ran = RunCli(all);
        // Status 1 is right for the cases without a logo, whose cart will not start, while 2 would
        // mean that the options were not understood.
        EXPECT_NE(ran.status, 2) << ran.err;
        Bytes expected = ZeroHeaderCart();
        expect(expected);
        cart::testing::StoreConsoleValues(expected);
        EXPECT_EQ(ReadFile(path), expected);
    }
}

TEST(RomwickCliPatch, AnUnknownLetterIsAWrongCommandLine) {
    const TempDir dir;
    const std::string path = dir.Path("game.gb");
    WriteFile(path, ZeroHeaderCart());
    // -p last, without its fill, is no pad with the default one.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"patch", "-vz", path}, {"patch", path, "-p"}}) {
        SCOPED_TRACE(args[1]);
        const ProgramResult ran = RunCli(args);
        EXPECT_EQ(ran.status, 2);
        EXPECT_EQ(ReadFile(path), ZeroHeaderCart());
    }
}

} // namespace

namespace {

constexpr std::size_t MiB = 1 << 20;

// A cart that starts but for its ROM size code, left zero as a linker leaves it.
Bytes UnsizedCart(std::size_t size) {
    Bytes bytes = cart::testing::MakeStartingCart(size);
    bytes[cart::ROMSizeOffset] = 0x00;
    cart::testing::StoreConsoleValues(bytes);
    return bytes;
}

TEST(RomwickCliPatch, PadsToTheSmallestROMSizeThatHoldsTheCartAndTellsTheLength) {
    const struct {
        std::string name;
        std::vector<std::string> args; // CART stands for the cart, OUT for another file
        std::size_t from;
        std::size_t to;
        std::uint8_t code; // 32 KiB << code is the length
        std::uint8_t fill;
    } cases[] = {
        {"--pad, past 32 KiB to 64 KiB", {"--pad", "CART"}, 40000, 65536, 0x01, 0xFF},
        {"--pad, shorter than 32 KiB", {"--pad", "CART"}, 20000, 32768, 0x00, 0xFF},
        {"--pad=0x00", {"--pad=0x00", "CART"}, 40000, 65536, 0x01, 0x00},
        {"--pad=$12 after the cart", {"CART", "--pad=$12"}, 40000, 65536, 0x01, 0x12},
        {"--pad=7, decimal", {"--pad=7", "CART"}, 40000, 65536, 0x01, 0x07},
        {"-p and its fill apart, 1 MiB + 1 to 2 MiB",
         {"-p", "0xff", "CART"},
         MiB + 1,
         2 * MiB,
         0x06,
         0xFF},
        {"-p and its fill joined", {"-p0x00", "CART"}, MiB + 1, 2 * MiB, 0x06, 0x00},
        {"-p bundled", {"-vp", "0x10", "CART"}, 40000, 65536, 0x01, 0x10},
        {"--pad to another file", {"--pad", "-o", "OUT", "CART"}, 40000, 65536, 0x01, 0xFF},
        {"at its size, its code wrong", {"--pad", "CART"}, 65536, 65536, 0x01, 0xFF},
        {"at its size, its code right", {"--pad", "CART"}, 32768, 32768, 0x00, 0xFF},
    };
    for (const auto& [name, args, from, to, code, fill] : cases) {
        SCOPED_TRACE(name);
        const TempDir dir;
        const std::string path = dir.Path("game.gb");
        const Bytes source = UnsizedCart(from);
        WriteFile(path, source);
        std::string saved = path;
        std::vector<std::string> all = {"patch"};
        for (const std::string& arg : args) {
            all.push_back(arg == "CART" ? path : arg == "OUT" ? dir.Path("out.gb") : arg);
            saved = arg == "OUT" ? dir.Path("out.gb") : saved;
        }
        Bytes expected = source;
        expected.resize(to, fill);
        expected[cart::ROMSizeOffset] = code;
        cart::testing::StoreConsoleValues(expected);

        std::vector<std::string> dryRun = all;
        dryRun.push_back("--dry-run");
        const ProgramResult dry = RunCli(dryRun);
        EXPECT_EQ(FolderBytes(dir.Root()), (std::map<std::string, Bytes>{{path, source}}));

        const ProgramResult ran = RunCli(all);
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(ran.out, saved + ": Starts on the console\n");
        EXPECT_EQ(ReadFile(saved), expected);
        const std::vector<std::string> lines = Lines(ran.err);
        const bool toldLength = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.starts_with("File length: ");
        });
        EXPECT_EQ(toldLength, from != to) << ran.err;
        if (from != to) {
            EXPECT_EQ(lines.back(), "File length: " + std::to_string(from) + " -> " +
                                        std::to_string(to) + " bytes");
        }
        // The dry run tells the same and ends the same.
        EXPECT_EQ(dry.err, ran.err);
        EXPECT_EQ(dry.status, ran.status);
        EXPECT_EQ(dry.out, ran.out);
    }
}

TEST(RomwickCliPatch, APadPastTheLargestROMSizeIsToldAndWritesNothing) {
    const TempDir dir;
    const std::string path = dir.Path("game.gb");
    const Bytes header = UnsizedCart(32768);
    cart::testing::WriteSparseFile(path, 8 * MiB + 1, {{0, header}});
    const std::map<std::string, Bytes> before = FolderBytes(dir.Root());
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--pad", path},
                                                 {"-p", "0", "-o", dir.Path("out.gb"), path},
                                                 {"--dry-run", "--pad", path}}) {
        SCOPED_TRACE(args[0]);
        std::vector<std::string> all = {"patch"};
        all.insert(all.end(), args.begin(), args.end());
        const ProgramResult ran = RunCli(all);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.out, "");
        EXPECT_EQ(ran.err, "romwick-cli: " + path +
                               ": the file is longer than the largest ROM size, 8 MiB\n");
        EXPECT_EQ(FolderBytes(dir.Root()), before);
    }
}

// The line of a build file that fixes a cart just linked, and the bytes that
// the cart format gives for it: the boot logo, the title, the mapper ($147),
// the RAM size ($149), the ROM size ($148) of the length padded to, the
// padding, then the complement and the checksum over the padded file.
TEST(RomwickCliPatch, AMakefileLineGivesAFreshlyLinkedCartTheFormatsBytes) {
    const TempDir dir;
    const std::string path = dir.Path("game.gb");
    // Past 64 KiB: padded to 128 KiB, ROM size code 2 (32 KiB << 2).
    const Bytes linked = ZeroHeaderCart(80000);
    WriteFile(path, linked);
    const ProgramResult ran = RunCli(
        {"patch", "-v", "-p", "0xFF", "-t", "GAME", "-m", "MBC5+RAM+BATTERY", "-r", "3", path});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, path + ": Starts on the console\n");

    Bytes expected = linked;
    expected.resize(128 * 1024, 0xFF);
    StoreLogo(expected);
    std::copy_n("GAME", 4, expected.begin() + 0x134);
    expected[0x147] = 0x1B;
    expected[0x148] = 0x02;
    expected[0x149] = 0x03;
    std::uint8_t complement = 0;
    for (std::size_t at = 0x134; at <= 0x14C; ++at) {
        complement = static_cast<std::uint8_t>(complement - expected[at] - 1);
    }
    expected[0x14D] = complement;
    std::uint16_t sum = 0;
    for (std::size_t at = 0; at < expected.size(); ++at) {
        sum = static_cast<std::uint16_t>(sum + (at == 0x14E || at == 0x14F ? 0 : expected[at]));
    }
    expected[0x14E] = static_cast<std::uint8_t>(sum >> 8);
    expected[0x14F] = static_cast<std::uint8_t>(sum);
    EXPECT_EQ(ReadFile(path), expected);
}

// The warnings of -s, -m and -r, in the words of check's findings, on a cart
// whose header is zero: no mapper, no RAM, old licensee $00.
TEST(RomwickCliPatch, WarnsWhereSGBTypeOrMapperAndRAMSizeDontFit) {
    const std::string sgbOff = "SGB: type 3 ($03), old licensee 0 ($00), not 51 ($33): Super Game "
                               "Boy functions off.";
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> warnings;
    } cases[] = {
        {{"-s"}, {sgbOff}},
        {{"--sgb-type", "3"}, {sgbOff}},
        {{"-s", "-l", "0x33"}, {}},
        {{"-s", "-q"}, {}},
        // Only where the SGB type is asked for.
        {{"--sgb-type", "0"}, {}},
        {{"-m", "MBC5+RAM+BATTERY"}, {"RAM size: none ($00), but MBC5+RAM+BATTERY ($1B) has RAM."}},
        {{"-m", "MBC5+RAM+BATTERY", "-r", "3"}, {}},
        {{"-r", "3"}, {"RAM size: 32 KiB, 4 banks ($03), but ROM ONLY ($00) has no RAM."}},
        {{"--ram-size", "8KiB", "--mapper", "MBC2"},
         {"RAM size: 8 KiB, 1 bank ($02): MBC2 ($05) wants none ($00)."}},
        {{"-m", "MBC1+RAM", "-r", "4"},
         {"RAM size: 128 KiB, 16 banks ($04): MBC1+RAM ($02) reaches 32 KiB."}},
        {{"-m", "MBC1+RAM", "-r", "3", "--rom-size", "5"},
         {"RAM size: 32 KiB, 4 banks ($03): MBC1+RAM ($02) reaches 8 KiB with 1 MiB ROM."}},
        // As on one official cart: a note, no warning.
        {{"-m", "MBC3+RAM", "-r", "5", "--rom-size", "6"}, {}},
        // Mended before it is told.
        {{"-r", "3", "--mend"}, {}},
        {{"-s", "-m", "MBC5", "-r", "2"},
         {sgbOff, "RAM size: 8 KiB, 1 bank ($02), but MBC5 ($19) has no RAM."}},
    };
    for (const auto& [args, warnings] : cases) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        const TempDir dir;
        const std::string path = dir.Path("game.gb");
        WriteFile(path, ZeroHeaderCart());
        for (const bool dryRun : {true, false}) {
            std::vector<std::string> all = {"patch", "-v"};
            all.insert(all.end(), args.begin(), args.end());
            if (dryRun) {
                all.push_back("--dry-run");
            }
            all.push_back(path);
            const ProgramResult ran = RunCli(all);
            std::vector<std::string> told;
            for (const std::string& line : Lines(ran.err)) {
                if (line.starts_with("romwick-cli: warning: ")) {
                    told.push_back(line.substr(std::string("romwick-cli: warning: ").size()));
                }
            }
            EXPECT_EQ(told, warnings) << ran.err;
            EXPECT_EQ(ran.status, 0) << ran.err;
        }
    }

    // With the cart on standard output, the verdict shares standard error, last.
    const TempDir dir;
    const std::string path = dir.Path("game.gb");
    WriteFile(path, ZeroHeaderCart());
    const std::vector<std::string> lines = Lines(RunCli({"patch", "-vs", "-o", "-", path}).err);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "romwick-cli: warning: " + sgbOff);
    EXPECT_EQ(lines.back(), "-: Starts on the console, with warnings");
}

} // namespace
