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
    // Starts from a default CartState, so a file shorter than the image leaves the bytes behind
    // its end as they were there.
    CartState cart;
    std::copy(bytes.begin(), bytes.begin() + std::min(bytes.size(), ImageSize),
              cart.CartImage.begin());
    // Does not run for files up to ImageSize, which leaves RestSum at its default. The cast wraps
    // the sum at 65536, as the 16-bit checksum needs.
    for (std::size_t i = ImageSize; i < bytes.size(); ++i) {
        cart.RestSum = static_cast<std::uint16_t>(cart.RestSum + bytes[i]);
    }
    cart.FileLength = bytes.size();
    // An empty file is a loaded cart too. With this flag a length of 0 gives WillNotStart, whereas
    // an untouched CartState gives NoCart.
    cart.CartLoaded = true;
    return cart;
}

// Bytes set at offsets.
using Changes = std::vector<std::pair<std::size_t, std::uint8_t>>;

// One row of the table below. Fields left out keep the defaults given here, so a row names only
// what differs. Designated initializers must follow the order of declaration, so moving a field
// here breaks rows that name it in the old order.
struct ReportCase {
    const char* name;
    std::size_t size = 0; // of a MakeStartingCart, or 0 for an empty file
    // Applied in order over the prepared header, so a later change to the same offset wins.
    Changes changes{};
    bool storeConsoleValues = false; // again after the changes, so that only they show
    Severity severity = Severity::Note;
    // The verdict of the whole report, not of the one finding. In the table it goes with the
    // severity: a Note with Starts, a Warning with StartsWithWarnings, Stops with WillNotStart. A
    // second, unintended warning would therefore fail a row that expects Starts.
    Verdict verdict = Verdict::Starts;
    std::string finding; // the one looked at, by the words before its ':'; "" for none
};

// GoogleTest finds this by argument-dependent lookup and shows the name of a failed case instead
// of the raw bytes of the struct, so it has to stay in the namespace of ReportCase.
void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

// "Boot logo: right." gives "Boot logo". A text without a colon comes back whole, because find
// then returns npos and substr takes everything.
std::string Topic(const std::string& text) {
    return text.substr(0, text.find(':'));
}

class Report : public ::testing::TestWithParam<ReportCase> {};

TEST_P(Report, GivesTheFindingAndTheVerdict) {
    const ReportCase& c = GetParam();
    // Stays empty for size 0: there is no header to prepare, and writing at the offsets would run
    // past the end.
    Bytes bytes;
    if (c.size > 0) {
        bytes = testing::MakeStartingCart(c.size);
        // Fixed, so that the texts of the notes do not depend on the seed.
        bytes[MapperOffset] = 0x1B;
        bytes[RAMSizeOffset] = 2;
        bytes[DestinationOffset] = 1;
        bytes[VersionOffset] = 0;
        // Has to follow the four bytes above. The complement covers these header bytes and the
        // checksum covers them too, so values stored earlier would be stale and each row would
        // report a wrong complement.
        testing::StoreConsoleValues(bytes);
        for (const auto& [offset, value] : c.changes) {
            bytes[offset] = value;
        }
        // Needed where a changed byte is covered by the check values. The row with cart type 65
        // expects Starts; without this second store its complement would no longer fit and the
        // verdict would be WillNotStart. The rows that break the complement or the checksum leave
        // it out, since storing again would undo their change.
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
    // Searched by topic and not by the whole text, so that a wrong wording fails below with both
    // texts shown rather than as a finding that is missing. A topic can occur twice in a report,
    // as "ROM size" does when the mapper cannot reach all banks; the first one is taken.
    const auto found =
        std::find_if(report.findings.begin(), report.findings.end(),
                     [&c](const Finding& f) { return Topic(f.text) == Topic(c.finding); });
    // Stops here if there is no such finding, because the lines below dereference the iterator.
    ASSERT_NE(found, report.findings.end());
    EXPECT_EQ(found->text, c.finding);
    EXPECT_EQ(found->severity, c.severity);
    // Goes over the whole report and not just the finding looked at: each text must fit on one
    // line of 90 characters.
    for (const Finding& f : report.findings) {
        EXPECT_LE(f.text.size(), 90u) << f.text;
        EXPECT_EQ(f.text.find('\n'), std::string::npos) << f.text;
    }
}

// The logo starts at 260, so Logo + 3 is 263 ($0107) in its first half and Logo + 47 is 307
// ($0133), its last byte. The half decides the outcome: the Color console passes over a fault in
// the second half, the original one does not.
constexpr std::size_t Logo = LogoOffset;
constexpr Severity Stops = Severity::Stops;
constexpr Severity Warning = Severity::Warning;
constexpr Severity Note = Severity::Note;
constexpr Verdict Starts = Verdict::Starts;
constexpr Verdict Warns = Verdict::StartsWithWarnings;
constexpr Verdict NoStart = Verdict::WillNotStart;

// Rows rely on the fixed header: mapper $1B, RAM code 2, destination 1, version 0. CheckSumWrong
// replaces only the high byte, so $3D27 becomes $FF27, or 65319, while the computed value stays,
// as the checksum leaves its own two bytes out. NoRAM also changes the mapper to $19, since a RAM
// mapper with code 0 would warn. The size of 1 << 20 goes with code 5, as 32768 << 5 is 1048576.
// RAM code 5 is 64 KiB although code 4 is 128 KiB, so sizes do not rise with their codes.
INSTANTIATE_TEST_SUITE_P(
    Findings, Report,
    ::testing::Values(
        ReportCase{
            .name = "EmptyFile",
            .size = 0,
            .severity = Stops,
            .verdict = NoStart,
            .finding =
                "File: 0 ($0) bytes, lacks header bytes 256 ($0100) to 335 ($014F): the console "
                "stops."},
        ReportCase{.name = "LogoRight",
                   .size = 32768,
                   .severity = Note,
                   .verdict = Starts,
                   .finding = "Boot logo: right."},
        ReportCase{.name = "LogoWrongInTheFirstHalf",
                   .size = 32768,
                   .changes = {{Logo + 3, 0}},
                   .storeConsoleValues = true,
                   .severity = Stops,
                   .verdict = NoStart,
                   .finding = "Boot logo: wrong at 263 ($0107): both consoles stop at start."},
        ReportCase{
            .name = "LogoWrongInTheSecondHalfOnly",
            .size = 32768,
            .changes = {{Logo + 47, 0x3F}},
            .storeConsoleValues = true,
            .severity = Stops,
            .verdict = NoStart,
            .finding =
                "Boot logo: wrong at 307 ($0133): the original Game Boy stops at start, the Color "
                "one not."},
        ReportCase{
            .name = "ColorOnlyLogoWrongInTheSecondHalfOnly",
            .size = 32768,
            .changes = {{Logo + 47, 0x3F}, {CartTypeOffset, 0xC0}},
            .storeConsoleValues = true,
            .severity = Warning,
            .verdict = Warns,
            .finding =
                "Boot logo: wrong at 307 ($0133): the Color Game Boy, the cart's only console, "
                "starts it."},
        ReportCase{.name = "ColorOnlyLogoWrongInTheFirstHalf",
                   .size = 32768,
                   .changes = {{Logo + 3, 0}, {CartTypeOffset, 0xC0}},
                   .storeConsoleValues = true,
                   .severity = Stops,
                   .verdict = NoStart,
                   .finding = "Boot logo: wrong at 263 ($0107): both consoles stop at start."},
        ReportCase{.name = "ComplementRight",
                   .size = 32768,
                   .severity = Note,
                   .verdict = Starts,
                   .finding = "Header complement: right, 55 ($37)."},
        ReportCase{.name = "ComplementWrong",
                   .size = 32768,
                   .changes = {{ComplementOffset, 12}},
                   .severity = Stops,
                   .verdict = NoStart,
                   .finding = "Header complement: stored 12 ($0C), computed 55 ($37): the console "
                              "stops at start."},
        ReportCase{.name = "CheckSumRight",
                   .size = 1 << 20,
                   .severity = Note,
                   .verdict = Starts,
                   .finding = "Global checksum: right, 15655 ($3D27)."},
        ReportCase{.name = "CheckSumWrong",
                   .size = 1 << 20,
                   .changes = {{CheckSumOffset, 0xFF}},
                   .severity = Warning,
                   .verdict = Warns,
                   .finding = "Global checksum: stored 65319 ($FF27), computed 15655 ($3D27): "
                              "emulators may warn."},
        ReportCase{
            .name = "SGBWithItsLicensee",
            .size = 32768,
            .severity = Note,
            .verdict = Starts,
            .finding = "SGB: type 3 ($03), old licensee 51 ($33): Super Game Boy functions on."},
        ReportCase{.name = "SGBWithAnotherLicensee",
                   .size = 32768,
                   .changes = {{OldLicenseeOffset, 1}},
                   .storeConsoleValues = true,
                   .severity = Warning,
                   .verdict = Warns,
                   .finding = "SGB: type 3 ($03), old licensee 1 ($01), not 51 ($33): Super Game "
                              "Boy functions off."},
        ReportCase{.name = "NoSGB",
                   .size = 32768,
                   .changes = {{SGBTypeOffset, 0}, {OldLicenseeOffset, 1}},
                   .storeConsoleValues = true,
                   .severity = Note,
                   .verdict = Starts,
                   .finding = "SGB: type 0 ($00): no Super Game Boy functions."},
        ReportCase{.name = "SizeAsDeclared",
                   .size = 1 << 20,
                   .severity = Note,
                   .verdict = Starts,
                   .finding = "ROM size: 1048576 ($100000) bytes, as code 5 ($05) says."},
        ReportCase{.name = "LongerThanDeclared",
                   .size = 40000,
                   .changes = {{ROMSizeOffset, 0}},
                   .storeConsoleValues = true,
                   .severity = Warning,
                   .verdict = Warns,
                   .finding = "ROM size: declared 32768 ($8000), file 40000 ($9C40) bytes: tools "
                              "may drop the rest."},
        ReportCase{
            .name = "ShorterThanDeclared",
            .size = 32768,
            .changes = {{ROMSizeOffset, 1}},
            .storeConsoleValues = true,
            .severity = Warning,
            .verdict = Warns,
            .finding =
                "ROM size: declared 65536 ($10000), file 32768 ($8000) bytes: banks are missing."},
        ReportCase{
            .name = "UnknownSizeCode",
            .size = 40000,
            .changes = {{ROMSizeOffset, 9}},
            .storeConsoleValues = true,
            .severity = Warning,
            .verdict = Warns,
            .finding =
                "ROM size: unknown code 9 ($09), file 40000 ($9C40) bytes: tools may refuse it."},
        ReportCase{.name = "BothConsoles",
                   .size = 32768,
                   .severity = Note,
                   .verdict = Starts,
                   .finding = "Cart type: 128 ($80): Color functions, runs on both consoles."},
        ReportCase{.name = "ColorOnly",
                   .size = 32768,
                   .changes = {{CartTypeOffset, 0xC0}},
                   .storeConsoleValues = true,
                   .severity = Note,
                   .verdict = Starts,
                   .finding = "Cart type: 192 ($C0): Color Game Boy only."},
        ReportCase{.name = "PlainGameBoy",
                   .size = 32768,
                   .changes = {{CartTypeOffset, 0x41}},
                   .storeConsoleValues = true,
                   .severity = Note,
                   .verdict = Starts,
                   .finding = "Cart type: 65 ($41): plain Game Boy mode on both consoles."},
        ReportCase{
            .name = "UnusualColor",
            .size = 32768,
            .changes = {{CartTypeOffset, 0xA0}},
            .storeConsoleValues = true,
            .severity = Note,
            .verdict = Starts,
            .finding =
                "Cart type: 160 ($A0): unusual; the Color Game Boy starts it in Color mode."},
        ReportCase{
            .name = "SpecialMode",
            .size = 32768,
            .changes = {{CartTypeOffset, 0x84}},
            .storeConsoleValues = true,
            .severity = Note,
            .verdict = Starts,
            .finding = "Cart type: 132 ($84): unusual; the Color Game Boy starts it in a special, "
                       "non-Color mode."},
        ReportCase{.name = "NamedMapper",
                   .size = 32768,
                   .severity = Note,
                   .verdict = Starts,
                   .finding = "Mapper: MBC5+RAM+BATTERY ($1B)."},
        ReportCase{.name = "UnknownMapper",
                   .size = 32768,
                   .changes = {{MapperOffset, 0x42}},
                   .storeConsoleValues = true,
                   .severity = Warning,
                   .verdict = Warns,
                   .finding = "Mapper: unknown ($42): emulators may not run it."},
        ReportCase{.name = "NoRAM",
                   .size = 32768,
                   .changes = {{RAMSizeOffset, 0}, {MapperOffset, 0x19}},
                   .storeConsoleValues = true,
                   .severity = Note,
                   .verdict = Starts,
                   .finding = "RAM size: none, code 0 ($00)."},
        ReportCase{.name = "RAMSizeOutOfOrder",
                   .size = 32768,
                   .changes = {{RAMSizeOffset, 5}},
                   .storeConsoleValues = true,
                   .severity = Note,
                   .verdict = Starts,
                   .finding = "RAM size: 64 KiB, code 5 ($05)."},
        ReportCase{.name = "UnknownRAMSize",
                   .size = 32768,
                   .changes = {{RAMSizeOffset, 6}},
                   .storeConsoleValues = true,
                   .severity = Warning,
                   .verdict = Warns,
                   .finding = "RAM size: unknown code 6 ($06)."},
        ReportCase{.name = "Japan",
                   .size = 32768,
                   .changes = {{DestinationOffset, 0}},
                   .storeConsoleValues = true,
                   .severity = Note,
                   .verdict = Starts,
                   .finding = "Destination: Japan (and possibly overseas), 0 ($00)."},
        ReportCase{.name = "UnknownDestination",
                   .size = 32768,
                   .changes = {{DestinationOffset, 2}},
                   .storeConsoleValues = true,
                   .severity = Note,
                   .verdict = Starts,
                   .finding = "Destination: unknown, 2 ($02)."},
        ReportCase{.name = "Version",
                   .size = 32768,
                   .changes = {{VersionOffset, 255}},
                   .storeConsoleValues = true,
                   .severity = Note,
                   .verdict = Starts,
                   .finding = "Version: 255 ($FF)."}),
    [](const auto& info) { return info.param.name; });

TEST(CheckCart, ReadsAsAWholeReportInItsOrder) {
    Bytes bytes = testing::MakeStartingCart(32768);
    // A short title, then a manufacturer code.
    const std::string_view title("ZELDA\0\0\0\0\0\0AZLE", TitleLength);
    std::copy(title.begin(), title.end(), bytes.begin() + TitleOffset);
    bytes[NewLicenseeOffset] = '0';
    bytes[NewLicenseeOffset + 1] = '1';
    bytes[MapperOffset] = 0x03;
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
                         "Header complement: right, 43 ($2B).",
                         "Global checksum: right, 50184 ($C408).",
                         "SGB: type 3 ($03), old licensee 51 ($33): Super Game Boy functions on.",
                         "New licensee: Nintendo R&D1 (\"01\").",
                         "ROM size: 32768 ($8000) bytes, as code 0 ($00) says.",
                         "Manufacturer code: AZLE.",
                         "Cart type: 128 ($80): Color functions, runs on both consoles.",
                         "Mapper: MBC1+RAM+BATTERY ($03).",
                         "RAM size: 32 KiB, code 3 ($03).",
                         "Destination: Overseas only, 1 ($01).",
                         "Old licensee: New licensee code ($33).",
                         "Version: 2 ($02).",
                     }));
    EXPECT_EQ(VerdictText(report.verdict), "Starts on the console");
}

// The one case with no finding at all: a state that no file was loaded into is not reported as an
// empty or broken cart.
TEST(CheckCart, FindsNothingBeforeALoad) {
    const CartReport report = CheckCart(CartState{});
    EXPECT_EQ(report.verdict, Verdict::NoCart);
    EXPECT_TRUE(report.findings.empty());
}

// These texts are shown to the user as they stand, one for each verdict.
TEST(CheckCart, NamesEachVerdict) {
    EXPECT_EQ(VerdictText(Verdict::NoCart), "No cart loaded");
    EXPECT_EQ(VerdictText(Verdict::WillNotStart), "Will not start on the console");
    EXPECT_EQ(VerdictText(Verdict::StartsWithWarnings), "Starts on the console, with warnings");
    EXPECT_EQ(VerdictText(Verdict::Starts), "Starts on the console");
}

// Goes through a real file and the fields, unlike the tests above, which build the state by hand.
// It shows that calculating mends the check values but not a size code that disagrees with the
// file.
TEST(CheckCart, ACalculatedCartWithARightLogoStarts) {
    testing::TempDir dir;
    Bytes bytes = testing::MakeStartingCart(40000);
    // Flipping one bit makes the stored value differ from the right one whatever that is; writing
    // a constant could happen to match it.
    bytes[ComplementOffset] ^= 1;
    bytes[CheckSumOffset] ^= 1;
    testing::WriteFile(dir.Path("cart.gb"), bytes);
    CartState cart;
    testing::FakeFields fields;
    // Fills the fields from the header as well, so that the later calculation reads back the same
    // title and types and changes nothing but the check values.
    LoadValues(cart, fields, dir.Path("cart.gb"));
    // The complement alone decides this verdict, as a wrong checksum is only a warning.
    EXPECT_EQ(CheckCart(cart).verdict, Verdict::WillNotStart);

    CalcValues(cart, fields);
    // Still warned about: 40000 bytes where the size code declares 32768.
    EXPECT_EQ(CheckCart(cart).verdict, Verdict::StartsWithWarnings);
}

} // namespace
} // namespace cart
