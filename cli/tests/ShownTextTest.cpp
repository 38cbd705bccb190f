// Names and cart texts with control characters and stray bytes, through the
// real romwick-cli: on a terminal never raw, quoted so that the shell reads
// them back to their bytes; in JSON exact.

#include "CliRun.h"
#include "TestCarts.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <set>

namespace {

namespace fs = std::filesystem;
using cart::testing::Bytes;
using cart::testing::TempDir;
using cart::testing::WriteFile;
using cli::testing::Lines;
using cli::testing::OnTerminal;
using cli::testing::ProgramResult;
using cli::testing::ReadByShell;
using cli::testing::RunCli;

// A name, and whether it prints as it is (UTF-8 without control characters).
struct OddName {
    // Handed to SCOPED_TRACE by the tests that loop over the names, so a failed check tells which
    // case it was in.
    std::string what;
    std::string name;
    bool plain;
};

// Built anew at each call, so tests can loop over it, count it and rebuild the expected paths from
// it. Each name becomes part of a file name: it must differ from the others and hold neither a
// slash nor a zero byte. A \x escape takes in every hex digit after it, so a letter from a to f
// can't directly follow one.
std::vector<OddName> OddNames() {
    return {
        {"ESC [2J, which clears a terminal", "a\033[2J", false},
        {"a newline, which would forge a line", "b\nc", false},
        {"a tab and a carriage return", "d\t\re", false},
        {"DEL", "f\x7F", false},
        {"C1 CSI as UTF-8", "g\xC2\x9B", false},
        {"a C1 byte alone", "h\x9B", false},
        {"bytes that are not UTF-8", "\xFF\xFE", false},
        {"an overlong slash", "i\xC0\xAF", false},
        {"a surrogate half", "j\xED\xA0\x80", false},
        {"a character cut short", "k\xE2\x82", false},
        {"a quote before a newline", "it's\n", false},
        {"only blanks", "   ", true},
        {"a quote and a blank", "it's ok", true},
        {"accents", "Caf\xC3\xA9", true},
    };
}

// The code points of text, or none where it is not UTF-8 (shortest forms, no
// surrogate halves, nothing past U+10FFFF).
std::optional<std::vector<char32_t>> CodePoints(const std::string& text) {
    std::vector<char32_t> points;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so two bytes. A continuation
        // byte such as 0x9B, or 0xFF, fits no pattern and gets 0.
        const std::size_t length = lead < 0x80       ? 1
                                   : lead >> 5 == 6  ? 2
                                   : lead >> 4 == 14 ? 3
                                   : lead >> 3 == 30 ? 4
                                                     : 0;
        // Tested before the loop below reads on, which would otherwise run past the end of a text
        // cut short.
        if (length == 0 || at + length > text.size()) {
            return std::nullopt;
        }
        // The mask drops the length bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. A
        // single byte is taken whole, as 0x7F >> 1 would lose its bit 6.
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            // In a path, "k\xE2\x82" is refused here and not by the length test, because the "."
            // of ".gb" stands where the third byte should.
            if (next >> 6 != 2) {
                return std::nullopt;
            }
            // Six bits come from each further byte: C3 A9 gives 3 << 6 | 0x29, which is U+00E9.
            point = point << 6 | (next & 0x3F);
        }
        // The smallest point that needs each length, indexed by the length. C0 AF decodes to 0x2F,
        // below 0x80, and is refused as overlong; ED A0 80 decodes to 0xD800, a surrogate.
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < least[length] || (point >= 0xD800 && point < 0xE000) || point > 0x10FFFF) {
            return std::nullopt;
        }
        points.push_back(point);
        at += length;
    }
    return points;
}

// What a terminal does nothing with but show: UTF-8 without a control
// character other than the lines' ends.
void ExpectHarmless(const std::string& text) {
    const std::optional<std::vector<char32_t>> points = CodePoints(text);
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(points) << text;
    for (const char32_t point : *points) {
        // Judged by code point, not by byte: the euro sign's UTF-8 holds the byte 0x82 and is
        // harmless, while C2 9B is the control character U+009B. Tabs and carriage returns fail
        // too.
        EXPECT_TRUE(point == '\n' || !(point < 0x20 || (point >= 0x7F && point <= 0x9F)))
            << "U+" << std::hex << static_cast<unsigned>(point) << " in " << text;
    }
}

// The terminal's text without the progress line, which a slow run may draw:
// each "\r\033[K" that clears it, and the count after it.
std::string WithoutProgress(const std::string& text) {
    const std::string clear = "\r\033[K";
    const std::string count = "Checked ";
    const std::string end = " carts";
    std::string kept;
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, clear.size(), clear) != 0) {
            kept += text[at++];
            continue;
        }
        at += clear.size();
        // The count goes only when it directly follows a clear and its end is found; the same
        // words elsewhere are kept. "\r\033[KChecked 3 carts\r\033[Kx" becomes "x".
        if (text.compare(at, count.size(), count) == 0 && text.find(end, at) != std::string::npos) {
            at = text.find(end, at) + end.size();
        }
    }
    return kept;
}

// The text a quoted form stands for: plain text stands for itself.
std::string ReadBack(const std::string& shown) {
    // Only the start decides, so a quote further in, as in "it's ok", does not send a plain path
    // to the shell.
    return shown.starts_with("'") || shown.starts_with("$'") ? ReadByShell(shown) : shown;
}

// GoogleTest makes a new fixture for each test, so each starts with its own folder holding one
// cart per odd name, and a test that patches the carts can't disturb another.
class RomwickCliOddNames : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const OddName& odd : OddNames()) {
            WriteFile(PathOf(odd), cart::testing::MakeStartingCart(32768));
        }
    }
    std::string PathOf(const OddName& odd) const { return dir.Path(odd.name + ".gb"); }

    TempDir dir;
};

TEST_F(RomwickCliOddNames, CheckShowsThemQuotedOnATerminalAsTheShellReadsThemBack) {
    const ProgramResult ran = RunCli({"check", "--jobs", "1", dir.Root().string()}, OnTerminal);
    EXPECT_EQ(ran.status, 0);
    // The progress line has to go first: its carriage return and ESC would fail the harmless
    // check.
    const std::string text = WithoutProgress(ran.out);
    ExpectHarmless(text);
    const std::string verdict = ": Starts on the console";
    std::set<std::string> shown;
    for (const std::string& line : Lines(text)) {
        if (line.ends_with(verdict)) {
            shown.insert(line.substr(0, line.size() - verdict.size()));
        }
    }
    // The set merges equal lines, so two names shown alike would leave it too small.
    ASSERT_EQ(shown.size(), OddNames().size()) << text;
    for (const OddName& odd : OddNames()) {
        SCOPED_TRACE(odd.what);
        if (odd.plain) {
            // Exactly as before quoting was done.
            EXPECT_TRUE(shown.contains(PathOf(odd)));
        } else {
            EXPECT_FALSE(shown.contains(PathOf(odd)));
        }
    }
    std::set<std::string> readBack;
    for (const std::string& line : shown) {
        readBack.insert(ReadBack(line));
    }
    std::set<std::string> paths;
    for (const OddName& odd : OddNames()) {
        paths.insert(PathOf(odd));
    }
    // Equal sets mean that no path is lost, altered or made up. A raw newline in "b\nc" would
    // leave only "c.gb" before the verdict, which matches no path.
    EXPECT_EQ(readBack, paths);
}

TEST_F(RomwickCliOddNames, PatchAndEveryErrorLineShowThemSoToo) {
    const std::string saved = "Starts on the console";
    for (const OddName& odd : OddNames()) {
        SCOPED_TRACE(odd.what);
        const std::string path = PathOf(odd);
        const auto shownBefore = [](const std::string& line, const std::string& after) {
            EXPECT_TRUE(line.ends_with(after)) << line;
            // The min keeps the length from wrapping below zero when the line is shorter than the
            // expected ending, as the EXPECT above does not stop the lambda.
            return line.substr(0, line.size() - std::min(line.size(), after.size()));
        };

        const ProgramResult patched = RunCli({"patch", path}, OnTerminal);
        EXPECT_EQ(patched.status, 0);
        ExpectHarmless(patched.out);
        EXPECT_EQ(ReadBack(shownBefore(patched.out, ": " + saved + "\n")), path);

        // The folder that is not there, in the error line's path and in its reason.
        const std::string folder = dir.Path(odd.name);
        const std::string out = folder + "/out.gb";
        const ProgramResult refused = RunCli({"patch", "-o", out, path}, OnTerminal);
        EXPECT_EQ(refused.status, 1);
        ExpectHarmless(refused.out);
        const std::string prefix = "romwick-cli: ";
        const std::string reason = ": Invalid filename: no folder ";
        ASSERT_TRUE(refused.out.starts_with(prefix)) << refused.out;
        const std::size_t split = refused.out.find(reason);
        ASSERT_NE(split, std::string::npos) << refused.out;
        EXPECT_EQ(ReadBack(refused.out.substr(prefix.size(), split - prefix.size())), out);
        // A plain folder is compared with its quotes still on: with "it's ok" inside them
        // unescaped, a shell would see an unmatched quote.
        const std::string shownFolder =
            shownBefore(refused.out.substr(split + reason.size()), "\n");
        // A plain folder name stands in the core's own quotes.
        EXPECT_EQ(odd.plain ? shownFolder : ReadBack(shownFolder),
                  odd.plain ? "'" + folder + "'" : folder);

        const std::string missing = folder + ".missing.gb";
        const ProgramResult unread = RunCli({"check", missing}, OnTerminal);
        EXPECT_EQ(unread.status, 1);
        ExpectHarmless(unread.out);
        const std::vector<std::string> lines = Lines(unread.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(ReadBack(shownBefore(lines[0], ": Could not be read: File not found")), missing);
    }
}

TEST_F(RomwickCliOddNames, JsonKeepsEachNamesExactBytes) {
    // Never written, so the run has to end with status 1, and its 0xFF adds a path that is not
    // UTF-8 for a file that can't be read.
    const std::string missing = dir.Path("\x1B\xFF.missing.gb");
    const ProgramResult ran = RunCli({"check", "--json", dir.Root().string(), missing});
    EXPECT_EQ(ran.status, 1);
    ExpectHarmless(ran.out);
    std::set<std::string> paths;
    for (const std::string& line : Lines(ran.out)) {
        const nlohmann::json object = nlohmann::json::parse(line);
        const std::string path = object["path"];
        // Given beside the path where the path is not UTF-8, and only there.
        const bool given = object.contains("path_bytes");
        std::string bytes = path;
        if (given) {
            const std::vector<unsigned char> numbers = object["path_bytes"];
            bytes.assign(numbers.begin(), numbers.end());
        }
        // Holds in both directions: "b\nc" is valid UTF-8, so JSON's own escape is enough and
        // path_bytes must be absent, while "h\x9B" must have it.
        EXPECT_EQ(given, !CodePoints(bytes)) << line;
        paths.insert(bytes);
    }
    std::set<std::string> expected = {missing};
    for (const OddName& odd : OddNames()) {
        expected.insert(PathOf(odd));
    }
    EXPECT_EQ(paths, expected);
}

TEST(RomwickCliOddTitles, ATitlesControlBytesStayEscapedAndKeepTheirValues) {
    const TempDir dir;
    Bytes bytes = cart::testing::MakeStartingCart(32768);
    const std::string title = "\x1B[2J\x9B\x7F\x85\n\xFF";
    // Clears the whole field first, so nothing of the former title follows the shorter one and the
    // decoded title can be compared in full.
    std::fill_n(bytes.begin() + cart::TitleOffset, cart::TitleLength, 0);
    std::copy(title.begin(), title.end(), bytes.begin() + cart::TitleOffset);
    cart::testing::StoreConsoleValues(bytes);
    const std::string path = dir.Path("cart.gb");
    WriteFile(path, bytes);

    const ProgramResult text = RunCli({"check", "--verbose", path}, OnTerminal);
    ExpectHarmless(WithoutProgress(text.out));
    const ProgramResult json = RunCli({"check", "--json", path});
    ExpectHarmless(json.out);
    const std::vector<std::string> lines = Lines(json.out);
    ASSERT_EQ(lines.size(), 1u);
    // Each title byte is the character of the same number.
    const std::optional<std::vector<char32_t>> points =
        CodePoints(nlohmann::json::parse(lines[0])["header"]["title"]);
    ASSERT_TRUE(points);
    std::vector<char32_t> expected;
    for (const char byte : title) {
        // Without the cast, a signed char of 0x9B would widen to 0xFFFFFF9B instead of U+009B.
        expected.push_back(static_cast<unsigned char>(byte));
    }
    EXPECT_EQ(*points, expected);

    // A title that the cart can't hold, quoted in the message as the user may type it again.
    const std::string wrong = "\x1B[2J\xE2\x82\xAC";
    const ProgramResult refused = RunCli({"patch", "--title", wrong, path}, OnTerminal);
    EXPECT_EQ(refused.status, 1);
    ExpectHarmless(refused.out);
    const std::string prefix = "romwick-cli: --title: ";
    const std::string after = " has a character that a cart title can't hold\n";
    ASSERT_TRUE(refused.out.starts_with(prefix) && refused.out.ends_with(after)) << refused.out;
    // Goes straight to the shell, not through ReadBack, since this text has to be in quoted form.
    EXPECT_EQ(ReadByShell(refused.out.substr(prefix.size(),
                                             refused.out.size() - prefix.size() - after.size())),
              wrong);
}

} // namespace
