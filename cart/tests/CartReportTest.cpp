#include "CartReport.h"
#include "CartFiles.h"
#include "CheckValues.h"
#include "TestCarts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace cart {
namespace {

using testing::Bytes;

// What a load of the file leaves: its first block, the sum of the rest, its length.
CartState Loaded(const Bytes& bytes) {
    CartState cart;
    std::copy(bytes.begin(), bytes.begin() + std::min(bytes.size(), ImageSize),
              cart.CartImage.begin());
    for (std::size_t i = ImageSize; i < bytes.size(); ++i) {
        cart.RestSum = static_cast<std::uint16_t>(cart.RestSum + bytes[i]);
    }
    cart.FileLength = bytes.size();
    cart.CartLoaded = true;
    return cart;
}

// Bytes set at offsets.
using Changes = std::vector<std::pair<std::size_t, std::uint8_t>>;

struct ReportCase {
    const char* name;
    std::size_t size; // of a MakeStartingCart, or 0 for an empty file
    Changes changes;
    bool storeConsoleValues; // again after the changes, so that only they show
    Severity severity;
    Verdict verdict;
    std::string finding; // the one looked at, by the words before its ':'; "" for none
};

// A row of the table, written out on fewer lines than an aggregate would be.
ReportCase Case(const char* name, std::size_t size, Changes changes, bool storeConsoleValues,
                Severity severity, Verdict verdict, std::string finding) {
    return {name,     size,    std::move(changes), storeConsoleValues,
            severity, verdict, std::move(finding)};
}

void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Topic(const std::string& text) {
    return text.substr(0, text.find(':'));
}

class Report : public ::testing::TestWithParam<ReportCase> {};

TEST_P(Report, GivesTheFindingAndTheVerdict) {
    const ReportCase& c = GetParam();
    Bytes bytes;
    if (c.size > 0) {
        bytes = testing::MakeStartingCart(c.size);
        // Fixed, so that the texts of the notes do not depend on the seed.
        bytes[MapperOffset] = 0x1B;
        bytes[RAMSizeOffset] = 2;
        bytes[DestinationOffset] = 1;
        bytes[VersionOffset] = 0;
        testing::StoreConsoleValues(bytes);
        for (const auto& [offset, value] : c.changes) {
            bytes[offset] = value;
        }
        if (c.storeConsoleValues) {
            testing::StoreConsoleValues(bytes);
        }
    }
    const CartReport report = CheckCart(Loaded(bytes));

    EXPECT_EQ(report.verdict, c.verdict);
    if (c.finding.empty()) {
        EXPECT_TRUE(report.findings.empty());
        return;
    }
    const auto found =
        std::find_if(report.findings.begin(), report.findings.end(),
                     [&c](const Finding& f) { return Topic(f.text) == Topic(c.finding); });
    ASSERT_NE(found, report.findings.end());
    EXPECT_EQ(found->text, c.finding);
    EXPECT_EQ(found->severity, c.severity);
    for (const Finding& f : report.findings) {
        EXPECT_LE(f.text.size(), 90u) << f.text;
        EXPECT_EQ(f.text.find('\n'), std::string::npos) << f.text;
    }
}

constexpr std::size_t Logo = LogoOffset;
constexpr Severity Stops = Severity::Stops;
constexpr Severity Warning = Severity::Warning;
constexpr Severity Note = Severity::Note;
constexpr Verdict Starts = Verdict::Starts;
constexpr Verdict Warns = Verdict::StartsWithWarnings;
constexpr Verdict NoStart = Verdict::WillNotStart;

INSTANTIATE_TEST_SUITE_P(
    Findings, Report,
    ::testing::Values(
        Case("EmptyFile", 0, {}, false, Stops, NoStart,
             "File: 0 ($0) bytes, lacks header bytes 256 ($0100) to 335 ($014F): the console "
             "stops."),
        Case("LogoRight", 32768, {}, false, Note, Starts, "Boot logo: right."),
        Case("LogoWrongInTheFirstHalf", 32768, {{Logo + 3, 0}}, true, Stops, NoStart,
             "Boot logo: wrong at 263 ($0107): both consoles stop at start."),
        Case("LogoWrongInTheSecondHalfOnly", 32768, {{Logo + 47, 0x3F}}, true, Stops, NoStart,
             "Boot logo: wrong at 307 ($0133): the original Game Boy stops at start, the Color "
             "one not."),
        Case("ColorOnlyLogoWrongInTheSecondHalfOnly", 32768,
             {{Logo + 47, 0x3F}, {CartTypeOffset, 0xC0}}, true, Warning, Warns,
             "Boot logo: wrong at 307 ($0133): the Color Game Boy, the cart's only console, "
             "starts it."),
        Case("ColorOnlyLogoWrongInTheFirstHalf", 32768, {{Logo + 3, 0}, {CartTypeOffset, 0xC0}},
             true, Stops, NoStart, "Boot logo: wrong at 263 ($0107): both consoles stop at start."),
        Case("ComplementRight", 32768, {}, false, Note, Starts,
             "Header complement: right, 122 ($7A)."),
        Case("ComplementWrong", 32768, {{ComplementOffset, 12}}, false, Stops, NoStart,
             "Header complement: stored 12 ($0C), computed 122 ($7A): the console stops at start."),
        Case("CheckSumRight", 1 << 20, {}, false, Note, Starts,
             "Global checksum: right, 15911 ($3E27)."),
        Case("CheckSumWrong", 1 << 20, {{CheckSumOffset, 0xFF}}, false, Warning, Warns,
             "Global checksum: stored 65319 ($FF27), computed 15911 ($3E27): emulators may warn."),
        Case("SGBWithItsLicensee", 32768, {}, false, Note, Starts,
             "SGB: type 3 ($03), old licensee 51 ($33): Super Game Boy functions on."),
        Case(
            "SGBWithAnotherLicensee", 32768, {{OldLicenseeOffset, 1}}, true, Warning, Warns,
            "SGB: type 3 ($03), old licensee 1 ($01), not 51 ($33): Super Game Boy functions off."),
        Case("NoSGB", 32768, {{SGBTypeOffset, 0}, {OldLicenseeOffset, 1}}, true, Note, Starts,
             "SGB: type 0 ($00): no Super Game Boy functions."),
        Case("SizeAsDeclared", 1 << 20, {}, false, Note, Starts,
             "ROM size: 1048576 ($100000) bytes, as code 5 ($05) says."),
        Case(
            "LongerThanDeclared", 40000, {{ROMSizeOffset, 0}}, true, Warning, Warns,
            "ROM size: declared 32768 ($8000), file 40000 ($9C40) bytes: tools may drop the rest."),
        Case("ShorterThanDeclared", 32768, {{ROMSizeOffset, 1}}, true, Warning, Warns,
             "ROM size: declared 65536 ($10000), file 32768 ($8000) bytes: banks are missing."),
        Case("UnknownSizeCode", 40000, {{ROMSizeOffset, 9}}, true, Warning, Warns,
             "ROM size: unknown code 9 ($09), file 40000 ($9C40) bytes: tools may refuse it."),
        Case("BothConsoles", 32768, {}, false, Note, Starts,
             "Cart type: 128 ($80): Color functions, runs on both consoles."),
        Case("ColorOnly", 32768, {{CartTypeOffset, 0xC0}}, true, Note, Starts,
             "Cart type: 192 ($C0): Color Game Boy only."),
        Case("PlainGameBoy", 32768, {{CartTypeOffset, 0x41}}, true, Note, Starts,
             "Cart type: 65 ($41): plain Game Boy mode on both consoles."),
        Case("UnusualColor", 32768, {{CartTypeOffset, 0xA0}}, true, Note, Starts,
             "Cart type: 160 ($A0): unusual; the Color Game Boy starts it in Color mode."),
        Case("SpecialMode", 32768, {{CartTypeOffset, 0x84}}, true, Note, Starts,
             "Cart type: 132 ($84): unusual; the Color Game Boy starts it in a special, "
             "non-Color mode."),
        Case("NamedMapper", 32768, {}, false, Note, Starts, "Mapper: MBC5+RAM+BATTERY ($1B)."),
        Case("UnknownMapper", 32768, {{MapperOffset, 0x42}}, true, Note, Starts,
             "Mapper: unknown ($42): emulators may not run it."),
        Case("NoRAM", 32768, {{RAMSizeOffset, 0}}, true, Note, Starts,
             "RAM size: none, code 0 ($00)."),
        Case("RAMSizeOutOfOrder", 32768, {{RAMSizeOffset, 5}}, true, Note, Starts,
             "RAM size: 64 KB, code 5 ($05)."),
        Case("UnknownRAMSize", 32768, {{RAMSizeOffset, 6}}, true, Note, Starts,
             "RAM size: unknown code 6 ($06)."),
        Case("Japan", 32768, {{DestinationOffset, 0}}, true, Note, Starts,
             "Destination: Japan, 0 ($00)."),
        Case("UnknownDestination", 32768, {{DestinationOffset, 2}}, true, Note, Starts,
             "Destination: unknown, 2 ($02)."),
        Case("Version", 32768, {{VersionOffset, 255}}, true, Note, Starts, "Version: 255 ($FF).")),
    [](const auto& info) { return info.param.name; });

TEST(CheckCart, ReadsAsAWholeReportInItsOrder) {
    Bytes bytes = testing::MakeStartingCart(32768);
    bytes[MapperOffset] = 0x01;
    bytes[RAMSizeOffset] = 3;
    bytes[DestinationOffset] = 1;
    bytes[VersionOffset] = 2;
    testing::StoreConsoleValues(bytes);
    const CartReport report = CheckCart(Loaded(bytes));

    std::vector<std::string> texts;
    for (const Finding& f : report.findings) {
        EXPECT_EQ(f.severity, Severity::Note) << f.text;
        texts.push_back(f.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Boot logo: right.",
                         "Header complement: right, 145 ($91).",
                         "Global checksum: right, 50696 ($C608).",
                         "SGB: type 3 ($03), old licensee 51 ($33): Super Game Boy functions on.",
                         "ROM size: 32768 ($8000) bytes, as code 0 ($00) says.",
                         "Cart type: 128 ($80): Color functions, runs on both consoles.",
                         "Mapper: MBC1 ($01).",
                         "RAM size: 32 KB, code 3 ($03).",
                         "Destination: elsewhere, 1 ($01).",
                         "Version: 2 ($02).",
                     }));
    EXPECT_EQ(VerdictText(report.verdict), "Starts on the console");
}

TEST(CheckCart, FindsNothingBeforeALoad) {
    const CartReport report = CheckCart(CartState{});
    EXPECT_EQ(report.verdict, Verdict::NoCart);
    EXPECT_TRUE(report.findings.empty());
}

TEST(CheckCart, NamesEachVerdict) {
    EXPECT_EQ(VerdictText(Verdict::NoCart), "No cart loaded");
    EXPECT_EQ(VerdictText(Verdict::WillNotStart), "Will not start on the console");
    EXPECT_EQ(VerdictText(Verdict::StartsWithWarnings), "Starts on the console, with warnings");
    EXPECT_EQ(VerdictText(Verdict::Starts), "Starts on the console");
}

TEST(CheckCart, ACalculatedCartWithARightLogoStarts) {
    testing::TempDir dir;
    Bytes bytes = testing::MakeStartingCart(40000);
    bytes[ComplementOffset] ^= 1;
    bytes[CheckSumOffset] ^= 1;
    testing::WriteFile(dir.Path("cart.gb"), bytes);
    CartState cart;
    testing::FakeFields fields;
    LoadValues(cart, fields, dir.Path("cart.gb"));
    EXPECT_EQ(CheckCart(cart).verdict, Verdict::WillNotStart);

    CalcValues(cart, fields);
    // Still warned about: 40000 bytes where the size code declares 32768.
    EXPECT_EQ(CheckCart(cart).verdict, Verdict::StartsWithWarnings);
}

} // namespace
} // namespace cart
