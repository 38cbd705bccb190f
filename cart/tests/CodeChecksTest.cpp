#include "CartMends.h"
#include "CartReport.h"
#include "CheckValues.h"
#include "HeaderCodes.h"
#include "TestCarts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace cart {
namespace {

// Bytes set at offsets.
using Changes = std::vector<std::pair<std::size_t, std::uint8_t>>;

// A cart that starts, its header changed, as loaded from a file of `length`
// bytes whose bytes past the first block are zeros; its check values are
// right unless `after` changes them.
CartState MadeCart(std::uint64_t length, const Changes& changes, const Changes& after = {}) {
    // Always made at the size of the first block, whatever the length asked for, because a
    // CartState holds no more of a cart than that block and the sum of the rest.
    const testing::Bytes bytes = testing::MakeStartingCart(ImageSize);
    CartState cart;
    std::copy(bytes.begin(), bytes.end(), cart.CartImage.begin());
    for (const auto& [offset, value] : changes) {
        cart.CartImage[offset] = value;
    }
    // A short file has no bytes here, so they are cleared as they would be after loading one. It
    // comes after the changes and wipes those that lie past the end.
    if (length < ImageSize) {
        std::fill(cart.CartImage.begin() + static_cast<std::ptrdiff_t>(length),
                  cart.CartImage.end(), 0);
    }
    // Only the number is set. RestSum keeps its default, which fits because zeros past the first
    // block add nothing to it.
    cart.FileLength = length;
    cart.CartLoaded = true;
    // Between the two lists on purpose. Changes made before it are covered by fresh check values
    // and show only their own fault; those made after it leave the values wrong.
    StoreCheckValues(cart);
    for (const auto& [offset, value] : after) {
        cart.CartImage[offset] = value;
    }
    return cart;
}

// Plain strings let a failed comparison print the texts, and let a whole report be compared with a
// list in one step.
std::vector<std::string> Texts(const std::vector<Finding>& findings) {
    std::vector<std::string> texts;
    for (const Finding& finding : findings) {
        texts.push_back(finding.text);
    }
    return texts;
}

std::vector<std::string> MendTexts(const std::vector<Mend>& mends) {
    std::vector<std::string> texts;
    for (const Mend& mend : mends) {
        texts.push_back(mend.text);
    }
    return texts;
}

// Short names keep the rows readable: {Mapper, 0x13} is the offset of a header field and the code
// written there.
constexpr std::size_t Mapper = MapperOffset;
constexpr std::size_t ROM = ROMSizeOffset;
constexpr std::size_t RAM = RAMSizeOffset;
constexpr std::size_t Old = OldLicenseeOffset;
constexpr std::size_t New = NewLicenseeOffset;
constexpr Severity Stops = Severity::Stops;
constexpr Severity Warning = Severity::Warning;
constexpr Severity Note = Severity::Note;
constexpr Verdict Starts = Verdict::Starts;
constexpr Verdict Warns = Verdict::StartsWithWarnings;
constexpr Verdict NoStart = Verdict::WillNotStart;

// One fault a cart, on MakeStartingCart's header (MBC5+RAM+BATTERY, 8 KiB of
// RAM, 32 KiB of ROM as its code says, SGB functions on, no new licensee).
struct CheckCase {
    const char* name;
    // Written before the check values are stored, so a row does not also fail on its complement.
    Changes changes;
    // Has to agree with the ROM size code unless the length is the fault in question: code 0 means
    // 32 KiB and each step up doubles it, so code 4 goes with 512 KiB and code 7 with 4 MiB.
    std::uint64_t length = 32 * KiB;
    // Written after the check values, to break them. Clearing the high byte of the checksum $C608
    // leaves $0008 stored, which is the 8 that the row expects against the computed 50696.
    Changes after{};
    std::string finding; // the one looked at, by its whole text
    Severity severity = Warning;
    // The header field that the finding belongs to, compared along with its text.
    std::optional<HeaderField> field{};
    Console console = Console::Any;
    // The texts of all mends offered, in order. None means that the fault is only reported, as
    // nothing in the header tells which code would be right.
    std::vector<std::string> mends{};
    Verdict verdict = Warns;
    // Equals the first verdict where MendAll finds nothing it may do alone. Rows whose only mend
    // is a change to the header end as Starts.
    Verdict mended = Warns;          // checked anew after MendAll
    // Holds only findings that have mends which MendAll did not make. A finding without any mend
    // is not listed here, even though it stays in the report.
    std::vector<std::string> left{}; // the findings that MendAll left
};

void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class CodeCheck : public ::testing::TestWithParam<CheckCase> {};

// Runs in two halves: first the report on the faulty cart, then the report after MendAll. The
// second half looks at the cart anew instead of trusting the summary, so a mend that is claimed
// but not stored is caught.
TEST_P(CodeCheck, FindsTheFaultAndMendsWhatItCan) {
    const CheckCase& c = GetParam();
    CartState cart = MadeCart(c.length, c.changes, c.after);
    const CartReport report = CheckCart(cart);
    EXPECT_EQ(report.verdict, c.verdict);
    // Searched by the whole text, since one report can hold two findings that begin alike, such as
    // "ROM size" once for the file length and once for the reach of the mapper.
    const auto found = std::find_if(report.findings.begin(), report.findings.end(),
                                    [&c](const Finding& f) { return f.text == c.finding; });
    // Prints all texts of the report, as a wording that differs slightly would otherwise show up
    // only as not found.
    ASSERT_NE(found, report.findings.end()) << ::testing::PrintToString(Texts(report.findings));
    EXPECT_EQ(found->severity, c.severity);
    EXPECT_EQ(found->field, c.field);
    EXPECT_EQ(found->console, c.console);
    EXPECT_EQ(MendTexts(found->mends), c.mends);
    for (const Finding& f : report.findings) {
        EXPECT_LE(f.text.size(), 90u) << f.text;
    }

    // Changes the cart in place, so what was expected of the faulty cart has to be checked before
    // this.
    const MendSummary summary = MendAll(cart);
    const CartReport after = CheckCart(cart);
    EXPECT_EQ(after.verdict, c.mended) << ::testing::PrintToString(Texts(after.findings));
    std::vector<std::string> left;
    for (const LeftFinding& l : summary.left) {
        // Kept as text for the comparison with the row, while the whole finding is looked up in
        // the new report just below.
        left.push_back(l.finding.text);
        // What it left is still there to be mended.
        EXPECT_NE(std::find(after.findings.begin(), after.findings.end(), l.finding),
                  after.findings.end());
    }
    EXPECT_EQ(left, c.left);
    // What it did is gone: no finding after it offers a mend that it made.
    for (const Finding& f : after.findings) {
        // Would catch a mend that has no effect, or one that another mend undoes, because the same
        // mend would then be offered again.
        for (const Mend& mend : f.mends) {
            EXPECT_EQ(std::find(summary.done.begin(), summary.done.end(), mend), summary.done.end())
                << mend.text;
        }
    }
}

// Shared by the rows for mappers that want no RAM size and by the test of several mends at once,
// so a new wording is changed in one place.
const std::string SetRAMNone = "Set the RAM size to none ($00)";

INSTANTIATE_TEST_SUITE_P(
    Faults, CodeCheck,
    ::testing::Values(
        // The ROM that the mapper reaches.
        CheckCase{.name = "ROMOnlyPastItsROM",
                  .changes = {{Mapper, 0x00}, {RAM, 0}, {ROM, 1}},
                  .length = 64 * KiB,
                  .finding = "ROM size: 64 KiB, 4 banks ($01): ROM ONLY ($00) reaches 32 KiB.",
                  .field = HeaderField::ROMSize},
        CheckCase{.name = "MBC1PastItsROM",
                  .changes = {{Mapper, 0x01}, {RAM, 0}, {ROM, 7}},
                  .length = 4 * MiB,
                  .finding = "ROM size: 4 MiB, 256 banks ($07): MBC1 ($01) reaches 2 MiB.",
                  .field = HeaderField::ROMSize},
        CheckCase{
            .name = "MBC2PastItsROM",
            .changes = {{Mapper, 0x06}, {RAM, 0}, {ROM, 4}},
            .length = 512 * KiB,
            .finding = "ROM size: 512 KiB, 32 banks ($04): MBC2+BATTERY ($06) reaches 256 KiB.",
            .field = HeaderField::ROMSize},
        CheckCase{.name = "MBC3ROMOfMBC30",
                  .changes = {{Mapper, 0x13}, {ROM, 7}},
                  .length = 4 * MiB,
                  .finding = "ROM size: 4 MiB, 256 banks ($07): needs an MBC30, as on one "
                             "official cart.",
                  .severity = Note,
                  .field = HeaderField::ROMSize,
                  .verdict = Starts,
                  .mended = Starts},
        CheckCase{
            .name = "MBC3PastMBC30sROM",
            .changes = {{Mapper, 0x13}, {ROM, 8}},
            .length = 8 * MiB,
            .finding = "ROM size: 8 MiB, 512 banks ($08): MBC3+RAM+BATTERY ($13) reaches 4 MiB, "
                       "as MBC30.",
            .field = HeaderField::ROMSize},
        CheckCase{.name = "MBC7PastItsROM",
                  .changes = {{Mapper, 0x22}, {RAM, 0}, {ROM, 7}},
                  .length = 4 * MiB,
                  .finding = "ROM size: 4 MiB, 256 banks ($07): MBC7+SENSOR+RUMBLE+RAM+BATTERY "
                             "($22) reaches 2 MiB.",
                  .field = HeaderField::ROMSize},
        // The RAM that the mapper reaches.
        CheckCase{.name = "MBC1PastItsRAM",
                  .changes = {{Mapper, 0x02}, {RAM, 5}},
                  .finding = "RAM size: 64 KiB, 8 banks ($05): MBC1+RAM ($02) reaches 32 KiB.",
                  .field = HeaderField::RAMSize},
        CheckCase{.name = "MBC1PastItsRAMBesideALargeROM",
                  .changes = {{Mapper, 0x03}, {RAM, 3}, {ROM, 5}},
                  .length = 1 * MiB,
                  .finding = "RAM size: 32 KiB, 4 banks ($03): MBC1+RAM+BATTERY ($03) reaches 8 "
                             "KiB with 1 MiB ROM.",
                  .field = HeaderField::RAMSize},
        CheckCase{
            .name = "MBC3RAMOfMBC30",
            .changes = {{Mapper, 0x10}, {RAM, 5}},
            .finding = "RAM size: 64 KiB, 8 banks ($05): needs an MBC30, as on one official cart.",
            .severity = Note,
            .field = HeaderField::RAMSize,
            .verdict = Starts,
            .mended = Starts},
        CheckCase{.name = "MBC3PastMBC30sRAM",
                  .changes = {{Mapper, 0x12}, {RAM, 4}},
                  .finding =
                      "RAM size: 128 KiB, 16 banks ($04): MBC3+RAM ($12) reaches 64 KiB, as MBC30.",
                  .field = HeaderField::RAMSize},
        CheckCase{.name = "MBC5RumblePastItsRAM",
                  .changes = {{Mapper, 0x1E}, {RAM, 4}},
                  .finding = "RAM size: 128 KiB, 16 banks ($04): MBC5+RUMBLE+RAM+BATTERY ($1E) "
                             "reaches 64 KiB.",
                  .field = HeaderField::RAMSize},
        // RAM that the mapper has, or has not.
        CheckCase{.name = "RAMMapperWithoutRAM",
                  .changes = {{Mapper, 0x1A}, {RAM, 0}},
                  .finding = "RAM size: none ($00), but MBC5+RAM ($1A) has RAM.",
                  .field = HeaderField::RAMSize},
        CheckCase{.name = "RAMWithoutARAMMapper",
                  .changes = {{Mapper, 0x19}, {RAM, 2}},
                  .finding = "RAM size: 8 KiB, 1 bank ($02), but MBC5 ($19) has no RAM.",
                  .field = HeaderField::RAMSize,
                  .mends = {SetRAMNone},
                  .mended = Starts},
        CheckCase{.name = "UnusedCodeWithoutARAMMapper",
                  .changes = {{Mapper, 0x00}, {RAM, 1}},
                  .finding = "RAM size: unused ($01), but ROM ONLY ($00) has no RAM.",
                  .field = HeaderField::RAMSize,
                  .mends = {SetRAMNone},
                  .mended = Starts},
        CheckCase{.name = "MBC2WithASize",
                  .changes = {{Mapper, 0x05}, {RAM, 3}},
                  .finding = "RAM size: 32 KiB, 4 banks ($03): MBC2 ($05) wants none ($00).",
                  .field = HeaderField::RAMSize,
                  .mends = {SetRAMNone},
                  .mended = Starts},
        CheckCase{.name = "MBC7WithASize",
                  .changes = {{Mapper, 0x22}, {RAM, 4}},
                  .finding = "RAM size: 128 KiB, 16 banks ($04): MBC7+SENSOR+RUMBLE+RAM+BATTERY "
                             "($22) wants none ($00).",
                  .field = HeaderField::RAMSize,
                  .mends = {SetRAMNone},
                  .mended = Starts},
        // Codes outside the tables, and the one unused.
        CheckCase{.name = "UnknownMapper",
                  .changes = {{Mapper, 0x42}},
                  .finding = "Mapper: unknown ($42): emulators may not run it.",
                  .field = HeaderField::Mapper},
        CheckCase{.name = "UnknownROMSize",
                  .changes = {{ROM, 0x09}},
                  .finding = "ROM size: unknown code 9 ($09), file 32768 ($8000) bytes: tools may "
                             "refuse it.",
                  .field = HeaderField::ROMSize},
        CheckCase{.name = "UnknownRAMSize",
                  .changes = {{RAM, 0x06}},
                  .finding = "RAM size: unknown code 6 ($06).",
                  .field = HeaderField::RAMSize},
        CheckCase{.name = "UnusedRAMSize",
                  .changes = {{RAM, 1}},
                  .finding = "RAM size: unused, code 1 ($01).",
                  .severity = Note,
                  .field = HeaderField::RAMSize,
                  .verdict = Starts,
                  .mended = Starts},
        CheckCase{.name = "UnknownDestination",
                  .changes = {{DestinationOffset, 2}},
                  .finding = "Destination: unknown, 2 ($02).",
                  .severity = Note,
                  .field = HeaderField::Destination,
                  .verdict = Starts,
                  .mended = Starts},
        // The new licensee that the console skips.
        CheckCase{.name = "NewLicenseeWithAnotherOldOne",
                  .changes = {{Old, 0x01}, {SGBTypeOffset, 0}, {New, '0'}, {New + 1, '8'}},
                  .finding = "New licensee: Capcom (\"08\"), ignored: old licensee 1 ($01), not "
                             "$33.",
                  .severity = Note,
                  .field = HeaderField::NewLicensee,
                  .console = Console::ColorGameBoy,
                  .verdict = Starts,
                  .mended = Starts},
        CheckCase{.name = "OddNewLicenseeWithAnotherOldOne",
                  .changes = {{Old, 0xFF}, {SGBTypeOffset, 0}, {New, 0x07}, {New + 1, '\n'}},
                  .finding = "New licensee: unknown ($07 $0A), ignored: old licensee 255 ($FF), "
                             "not $33.",
                  .severity = Note,
                  .field = HeaderField::NewLicensee,
                  .console = Console::ColorGameBoy,
                  .verdict = Starts,
                  .mended = Starts},
        // The mends of the findings that were there before.
        CheckCase{.name = "LogoWrong",
                  .changes = {{LogoOffset + 3, 0}},
                  .finding = "Boot logo: wrong at 263 ($0107): both consoles stop at start.",
                  .severity = Stops,
                  .field = HeaderField::Logo,
                  .mends = {"Write the console's boot logo into the cart"},
                  .verdict = NoStart,
                  .mended = Starts},
        CheckCase{.name = "ComplementWrong",
                  .changes = {},
                  .after = {{ComplementOffset, 0}},
                  .finding = "Header complement: stored 0 ($00), computed 53 ($35): the console "
                             "stops at start.",
                  .severity = Stops,
                  .field = HeaderField::Complement,
                  .mends = {"Store the computed complement and checksum"},
                  .verdict = NoStart,
                  .mended = Starts},
        CheckCase{.name = "CheckSumWrong",
                  .changes = {},
                  .after = {{CheckSumOffset, 0}},
                  .finding = "Global checksum: stored 8 ($0008), computed 50696 ($C608): "
                             "emulators may warn.",
                  .field = HeaderField::CheckSum,
                  .mends = {"Store the computed complement and checksum"},
                  .mended = Starts},
        CheckCase{.name = "SGBWithoutItsLicensee",
                  .changes = {{Old, 0x01}},
                  .finding = "SGB: type 3 ($03), old licensee 1 ($01), not 51 ($33): Super Game "
                             "Boy functions off.",
                  .field = HeaderField::SGBType,
                  .console = Console::SuperGameBoy,
                  .mends = {"Set the old licensee to $33 and the new licensee to Nintendo R&D1 "
                            "(\"01\")",
                            "Set the SGB type to 0 ($00)"},
                  .left = {"SGB: type 3 ($03), old licensee 1 ($01), not 51 ($33): Super Game "
                           "Boy functions off."}},
        CheckCase{.name = "LongerThanItsCode",
                  .changes = {},
                  .length = 64 * KiB,
                  .finding = "ROM size: declared 32768 ($8000), file 65536 ($10000) bytes: tools "
                             "may drop the rest.",
                  .field = HeaderField::ROMSize,
                  .mends = {"Set the ROM size to 64 KiB, 4 banks ($01)"},
                  .mended = Starts},
        CheckCase{.name = "LongerThanItsCodeByPart",
                  .changes = {},
                  .length = 40000,
                  .finding = "ROM size: declared 32768 ($8000), file 40000 ($9C40) bytes: tools "
                             "may drop the rest.",
                  .field = HeaderField::ROMSize,
                  .mends = {"Pad the file to 65536 ($10000) bytes and set the ROM size to 64 "
                            "KiB, 4 banks ($01)"},
                  .mended = Starts},
        CheckCase{.name = "ShorterThanItsCode",
                  .changes = {{ROM, 1}},
                  .finding = "ROM size: declared 65536 ($10000), file 32768 ($8000) bytes: banks "
                             "are missing.",
                  .field = HeaderField::ROMSize,
                  .mends = {"Pad the file to 65536 ($10000) bytes",
                            "Set the ROM size to 32 KiB, 2 banks ($00)"},
                  .left = {"ROM size: declared 65536 ($10000), file 32768 ($8000) bytes: banks "
                           "are missing."}},
        CheckCase{.name = "ShorterThanItsCodeByPart",
                  .changes = {{ROM, 1}},
                  .length = 40000,
                  .finding = "ROM size: declared 65536 ($10000), file 40000 ($9C40) bytes: banks "
                             "are missing.",
                  .field = HeaderField::ROMSize,
                  .mends = {"Pad the file to 65536 ($10000) bytes"},
                  .left = {"ROM size: declared 65536 ($10000), file 40000 ($9C40) bytes: banks "
                           "are missing."}}),
    [](const auto& info) { return info.param.name; });

// Each finding one line that the window and the terminal show whole, with any
// mapper, sizes and licensee.
TEST(CheckCart, EveryCombinationOfCodesReadsInOneLineEach) {
    // Begins with a code that is in no table, so that the text for an unknown mapper is measured
    // too; the known ones follow from the table itself, and a row added there is covered without a
    // change here.
    std::vector<std::uint8_t> mappers = {0x42};
    for (const MapperRow& row : MapperRows()) {
        mappers.push_back(row.code);
    }
    // One unknown code again, then those of the table.
    std::vector<std::uint8_t> romSizes = {0x09};
    for (const ROMSizeRow& row : ROMSizeRows()) {
        romSizes.push_back(row.code);
    }
    // Looks at all findings of a cart, because one odd code can lengthen the text of another
    // field: mapper names, for instance, appear in the ROM and RAM findings.
    const auto expectOneLine = [](const CartState& cart) {
        for (const Finding& f : CheckCart(cart).findings) {
            EXPECT_LE(f.text.size(), 90u) << f.text;
            EXPECT_EQ(f.text.find('\n'), std::string::npos) << f.text;
        }
    };
    for (const std::uint8_t mapper : mappers) {
        for (const std::uint8_t rom : romSizes) {
            // Null for the unknown code, which has no size. 32 KiB then serves as the file length;
            // for the others the length fits the code, so the findings on mapper and RAM are what
            // varies.
            const ROMSizeRow* size = FindROMSize(rom);
            // Codes 0 to 5 are known and 6 is not, so the unknown RAM size is met with each mapper
            // as well.
            for (std::uint8_t ram = 0; ram <= 6; ++ram) {
                // An old licensee of 255 has three digits, the longest it can print, and as it is
                // not $33 it also brings up the finding on switched-off SGB functions.
                expectOneLine(MadeCart(size ? size->Bytes() : 32 * KiB,
                                       {{Mapper, mapper}, {ROM, rom}, {RAM, ram}, {Old, 0xFF}}));
            }
        }
    }
    // Apart from the loops above, because the name of a licensee does not depend on mapper or
    // sizes; combining them would only multiply the number of carts. The old licensee stays at
    // 255, so that each new one is reported as ignored, with its name in the text.
    for (const NewLicenseeRow& row : NewLicenseeRows()) {
        expectOneLine(MadeCart(32 * KiB, {{Old, 0xFF},
                                          {New, static_cast<std::uint8_t>(row.code[0])},
                                          {New + 1, static_cast<std::uint8_t>(row.code[1])}}));
    }
}

// No code holds a file this long: nothing to raise the code to.
TEST(CheckCart, OffersNoMendForAFileLongerThanAnyCode) {
    // Code 8 stands for 32 KiB << 8 = 8 MiB, the largest size here, and the file is 1 MiB longer.
    const CartReport report = CheckCart(MadeCart(9 * MiB, {{ROM, 8}}));
    // Takes the first finding on this field. That is the one on the file length, which comes
    // before the one on the reach of the mapper.
    const auto size =
        std::find_if(report.findings.begin(), report.findings.end(),
                     [](const Finding& f) { return f.field == HeaderField::ROMSize; });
    // Ends the test if nothing was found, as the iterator is used below.
    ASSERT_NE(size, report.findings.end());
    EXPECT_EQ(size->severity, Severity::Warning);
    EXPECT_TRUE(size->text.ends_with("tools may drop the rest.")) << size->text;
    EXPECT_TRUE(size->mends.empty());
}

// Several faults at once: a logo byte, a mapper without RAM beside a RAM code of 2, SGB functions
// without their licensee, a file twice as long as its code says, and a wrong complement. Shows
// that mends made one after another do not spoil each other.
TEST(MendAll, MendsEachSoundMendOnceAndLeavesTheChoices) {
    CartState cart = MadeCart(64 * KiB, {{LogoOffset + 40, 0}, {Mapper, 0x19}, {Old, 0x08}},
                              {{ComplementOffset, 0}});
    ASSERT_EQ(CheckCart(cart).verdict, Verdict::WillNotStart);

    const MendSummary summary = MendAll(cart);
    // In the order of the report: logo, complement, ROM size, RAM size. The mend for the check
    // values is listed once, although complement and checksum would each offer it.
    EXPECT_EQ(MendTexts(summary.done),
              (std::vector<std::string>{"Write the console's boot logo into the cart",
                                        "Store the computed complement and checksum",
                                        "Set the ROM size to 64 KiB, 4 banks ($01)", SetRAMNone}));
    // Ends the test on another number, since the first element is read next.
    ASSERT_EQ(summary.left.size(), 1u);
    // Either mend would clear the warning, but one switches the SGB functions on and the other
    // gives them up, so MendAll picks neither.
    EXPECT_EQ(summary.left[0].finding.field, HeaderField::SGBType);
    EXPECT_EQ(summary.left[0].why, "two mends, for the user to pick");

    const CartReport after = CheckCart(cart);
    EXPECT_EQ(after.verdict, Verdict::StartsWithWarnings);
    // The ROM and RAM sizes lie in the bytes that the complement covers. That no warning on check
    // values is left shows that these were brought up to date after the later mends too.
    for (const Finding& f : after.findings) {
        EXPECT_TRUE(f.severity == Severity::Note || f.field == HeaderField::SGBType) << f.text;
    }
    // Run again, it has nothing more to do.
    EXPECT_TRUE(MendAll(cart).done.empty());
}

TEST(ApplyMend, EitherChoiceOfATwoMendFindingStartsTheCart) {
    for (const std::size_t choice : {0u, 1u}) {
        CartState cart = MadeCart(32 * KiB, {{Old, 0x01}});
        const CartReport report = CheckCart(cart);
        const auto sgb =
            std::find_if(report.findings.begin(), report.findings.end(),
                         [](const Finding& f) { return f.field == HeaderField::SGBType; });
        ASSERT_EQ(sgb->mends.size(), 2u);
        ApplyMend(cart, sgb->mends[choice]);
        EXPECT_EQ(CheckCart(cart).verdict, Verdict::Starts);
        if (choice == 0) {
            EXPECT_EQ(cart.CartImage[Old], SGBLicensee);
            EXPECT_EQ(cart.CartImage[New], '0');
            EXPECT_EQ(cart.CartImage[New + 1], '1');
        } else {
            EXPECT_EQ(cart.CartImage[SGBTypeOffset], 0);
            EXPECT_EQ(cart.CartImage[Old], 0x01);
        }
    }
}

TEST(ApplyMend, PlansThePaddingForTheSave) {
    CartState cart = MadeCart(40000, {});
    const CartReport report = CheckCart(cart);
    const auto size =
        std::find_if(report.findings.begin(), report.findings.end(),
                     [](const Finding& f) { return f.field == HeaderField::ROMSize; });
    ASSERT_NE(size, report.findings.end());
    const Mend pad = size->mends.at(0);
    ASSERT_EQ(pad.kind, MendKind::PadFile);
    EXPECT_EQ(pad.padTo, 64 * KiB);
    EXPECT_EQ(pad.values, (std::vector<FieldValue>{{HeaderField::ROMSize, {0x01}}}));
    ApplyMend(cart, pad);
    EXPECT_EQ(cart.FileLength, 64 * KiB);
    EXPECT_EQ(cart.Pad, (PendingPad{40000, 0xFF}));
    // The report counts the padding as written: the length and the checksum fit.
    EXPECT_EQ(CheckCart(cart).verdict, Verdict::Starts);
}

// Headers shaped like those of common carts: the checks have nothing to add.
struct RealCart {
    const char* name;
    // Written from the first title byte on. Up to 11 letters stay clear of the manufacturer code;
    // 15 letters run through its four bytes and end just before the cart type.
    std::string title;
    Changes changes;
    // Has to match the ROM size code among the changes, or the file length alone would bring a
    // warning.
    std::uint64_t length;
};

// Guards against checks that are too strict: a header of an ordinary shape may raise notes but no
// warning.
TEST(CheckCart, CartsShapedLikeRealOnesStillStart) {
    // Some rows sit right at a limit. The cart with SGB functions has MBC1 with 1 MiB of ROM and 8
    // KiB of RAM, the most RAM allowed beside so large a ROM, and the one with 32 KiB of RAM stays
    // at 512 KiB. RAM code 5 on an MBC3 is a note, so that cart still starts without warnings. Old
    // licensees other than $33 appear only with SGB type 0, where they do no harm.
    const std::vector<RealCart> carts = {
        {"ShortTitleOriginal",
         "PUZZLE",
         {{CartTypeOffset, 0},
          {Mapper, 0x00},
          {ROM, 0},
          {RAM, 0},
          {DestinationOffset, 0},
          {Old, 0x01},
          {New, 0},
          {New + 1, 0},
          {SGBTypeOffset, 0}},
         32 * KiB},
        {"FifteenLetterTitle",
         "GREAT ADVENTURE",
         {{CartTypeOffset, 0},
          {Mapper, 0x03},
          {ROM, 4},
          {RAM, 3},
          {DestinationOffset, 1},
          {Old, 0x08},
          {New, 0},
          {New + 1, 0},
          {SGBTypeOffset, 0}},
         512 * KiB},
        {"ColorOnly",
         "COLOR QUEST",
         {{ManufacturerCodeOffset, 'A'},
          {ManufacturerCodeOffset + 1, 'Q'},
          {ManufacturerCodeOffset + 2, 'T'},
          {ManufacturerCodeOffset + 3, 'E'},
          {CartTypeOffset, 0xC0},
          {Mapper, 0x1B},
          {ROM, 6},
          {RAM, 3},
          {DestinationOffset, 1},
          {Old, 0x33},
          {New, '0'},
          {New + 1, '1'},
          {SGBTypeOffset, 0}},
         2 * MiB},
        {"SuperGameBoy",
         "SGB PINBALL",
         {{CartTypeOffset, 0},
          {Mapper, 0x03},
          {ROM, 5},
          {RAM, 2},
          {DestinationOffset, 1},
          {Old, 0x33},
          {New, '0'},
          {New + 1, '1'},
          {SGBTypeOffset, 3}},
         1 * MiB},
        {"MBC30",
         "CRYSTAL",
         {{CartTypeOffset, 0xC0},
          {Mapper, 0x10},
          {ROM, 6},
          {RAM, 5},
          {DestinationOffset, 0},
          {Old, 0x33},
          {New, '0'},
          {New + 1, '1'},
          {SGBTypeOffset, 0}},
         2 * MiB},
    };
    for (const RealCart& real : carts) {
        SCOPED_TRACE(real.name);
        // A copy, as the row is const and the title still has to be added.
        Changes changes = real.changes;
        for (std::size_t i = 0; i < real.title.size(); ++i) {
            changes.emplace_back(TitleOffset + i, static_cast<std::uint8_t>(real.title[i]));
        }
        // Clears what is left of the first 11 title bytes and no more, so that a manufacturer code
        // set by the row survives. "PUZZLE" gets five zeros; a title of 11 letters or more gets
        // none.
        for (std::size_t i = real.title.size(); i < 11; ++i) {
            changes.emplace_back(TitleOffset + i, 0);
        }
        const CartReport report = CheckCart(MadeCart(real.length, changes));
        EXPECT_EQ(report.verdict, Verdict::Starts)
            << ::testing::PrintToString(Texts(report.findings));
    }
}

TEST(CheckCart, PutsTheChecksBesideTheFieldsTheyConcern) {
    CartState cart = MadeCart(
        4 * MiB, {{Mapper, 0x01}, {ROM, 7}, {RAM, 2}, {Old, 0x01}, {New, '0'}, {New + 1, '8'}});
    EXPECT_EQ(Texts(CheckCart(cart).findings),
              (std::vector<std::string>{
                  "Boot logo: right.",
                  "Header complement: right, 114 ($72).",
                  "Global checksum: right, 50696 ($C608).",
                  "SGB: type 3 ($03), old licensee 1 ($01), not 51 ($33): Super Game Boy "
                  "functions off.",
                  "New licensee: Capcom (\"08\"), ignored: old licensee 1 ($01), not $33.",
                  "ROM size: 4194304 ($400000) bytes, as code 7 ($07) says.",
                  "ROM size: 4 MiB, 256 banks ($07): MBC1 ($01) reaches 2 MiB.",
                  "RAM size: 8 KiB, 1 bank ($02), but MBC1 ($01) has no RAM.",
                  "Cart type: 128 ($80): Color functions, runs on both consoles.",
                  "Mapper: MBC1 ($01).",
                  "RAM size: 8 KiB, code 2 ($02).",
                  "Destination: unknown, 104 ($68).",
                  "Old licensee: Nintendo ($01).",
                  "Version: 155 ($9B).",
              }));
}

} // namespace
} // namespace cart
