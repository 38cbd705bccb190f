/*
 * Checks the header code tables from two sides: chosen codes against text and numbers written out
 * by hand, and whole tables against their own lookups. The hand-written cases catch a wrong row,
 * while the walks over the tables catch a code listed twice, a lookup that misses its row and a
 * text that disagrees with it. ExpectRoundTrips does the walk for the tables keyed by one byte,
 * and the new licensee table, keyed by two letters, gets its own loop. The last two tests tie
 * sizes to bank counts and mapper rows to their parts and limits. The tests share no state, so
 * their order does not matter.
 */
#include "HeaderCodes.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace cart {
namespace {

// Gives two digits, high one first: $1B splits into 1 and B. The shift binds tighter than the
// mask, so no brackets are needed. Bits above the low eight are dropped, so it fits one-byte codes
// only.
std::string Hex(unsigned code) {
    const char digits[] = "0123456789ABCDEF";
    return std::string("$") + digits[code >> 4 & 0xF] + digits[code & 0xF];
}

// A few rows of each table, in the reference's own words.
struct CodeTextCase {
    // A std::function, so that the text functions of different tables can stand in one list of
    // cases.
    std::function<std::string(std::uint8_t)> text;
    std::uint8_t code;
    std::string expected;
};

// Besides the names, the rows pin the wording of the numbers: "1 bank" but "2 banks", and a
// fraction cut to one decimal, as 72 banks of 16 KiB are 1152 KiB, or 1.125 MiB, shown as 1.1 MiB.
// VersionText differs from the rest in giving a bare decimal number.
TEST(HeaderCodes, ShowEachCodeAsTheReferenceNamesIt) {
    const std::vector<CodeTextCase> cases = {
        {MapperText, 0x00, "ROM ONLY ($00)"},
        {MapperText, 0x03, "MBC1+RAM+BATTERY ($03)"},
        {MapperText, 0x06, "MBC2+BATTERY ($06)"},
        {MapperText, 0x10, "MBC3+TIMER+RAM+BATTERY ($10)"},
        {MapperText, 0x1B, "MBC5+RAM+BATTERY ($1B)"},
        {MapperText, 0x22, "MBC7+SENSOR+RUMBLE+RAM+BATTERY ($22)"},
        {MapperText, 0xFC, "POCKET CAMERA ($FC)"},
        {MapperText, 0xFD, "BANDAI TAMA5 ($FD)"},
        {MapperText, 0xFE, "HuC3 ($FE)"},
        {MapperText, 0xFF, "HuC1+RAM+BATTERY ($FF)"},
        {MapperText, 0x04, "unknown ($04)"},
        {ROMSizeText, 0x00, "32 KiB, 2 banks ($00)"},
        {ROMSizeText, 0x05, "1 MiB, 64 banks ($05)"},
        {ROMSizeText, 0x08, "8 MiB, 512 banks ($08)"},
        {ROMSizeText, 0x52, "1.1 MiB, 72 banks ($52)"},
        {ROMSizeText, 0x54, "1.5 MiB, 96 banks ($54)"},
        {ROMSizeText, 0x09, "unknown ($09)"},
        {RAMSizeText, 0x00, "none ($00)"},
        {RAMSizeText, 0x01, "unused ($01)"},
        {RAMSizeText, 0x02, "8 KiB, 1 bank ($02)"},
        {RAMSizeText, 0x03, "32 KiB, 4 banks ($03)"},
        {RAMSizeText, 0x04, "128 KiB, 16 banks ($04)"},
        {RAMSizeText, 0x05, "64 KiB, 8 banks ($05)"},
        {RAMSizeText, 0x06, "unknown ($06)"},
        {DestinationText, 0x00, "Japan (and possibly overseas) ($00)"},
        {DestinationText, 0x01, "Overseas only ($01)"},
        {DestinationText, 0x02, "unknown ($02)"},
        {OldLicenseeText, 0x00, "None ($00)"},
        {OldLicenseeText, 0x01, "Nintendo ($01)"},
        {OldLicenseeText, 0x08, "Capcom ($08)"},
        {OldLicenseeText, 0x13, "EA (Electronic Arts) ($13)"},
        {OldLicenseeText, 0x33, "New licensee code ($33)"},
        {OldLicenseeText, 0x96, "Yonezawa/S'Pal ($96)"},
        {OldLicenseeText, 0xFF, "LJN ($FF)"},
        {OldLicenseeText, 0x02, "unknown ($02)"},
        {VersionText, 0x00, "0"},
        {VersionText, 0xFF, "255"},
    };
    for (const CodeTextCase& c : cases) {
        EXPECT_EQ(c.text(c.code), c.expected);
    }
}

TEST(HeaderCodes, ShowTheNewLicenseeByItsTwoLetters) {
    // An unknown code is quoted when both bytes can be shown, as "ZZ" is, and given as two hex
    // bytes when either cannot: '0' with a blank becomes $30 $20, although the '0' alone could be
    // shown.
    const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
        {{'0', '0'}, "None (\"00\")"},
        {{'0', '1'}, "Nintendo R&D1 (\"01\")"},
        {{'0', '8'}, "Capcom (\"08\")"},
        {{'9', 'H'}, "Bottom Up (\"9H\")"},
        {{'A', '4'}, "Konami (Yu-Gi-Oh!) (\"A4\")"},
        {{'Z', 'Z'}, "unknown (\"ZZ\")"},
        // Not letters to show as they are: a newline, a blank, a byte past ASCII.
        {{0x07, '\n'}, "unknown ($07 $0A)"},
        {{'0', ' '}, "unknown ($30 $20)"},
        {{0xE9, '1'}, "unknown ($E9 $31)"},
    };
    for (const auto& [code, expected] : cases) {
        EXPECT_EQ(NewLicenseeText(code), expected);
    }
}

// Every row is found by its own code, and every code by its row; a code that
// no row has is shown as unknown.
template <typename Row>
void ExpectRoundTrips(std::span<const Row> rows, const Row* (*find)(std::uint8_t),
                      std::string (*text)(std::uint8_t)) {
    // Holds the codes that rows have, gathered in the first loop and used in the second as the
    // answer to which lookups must succeed.
    std::set<unsigned> codes;
    for (const Row& row : rows) {
        // The insert reports false when the code is in the set already, which is how two rows with
        // one code are noticed.
        EXPECT_TRUE(codes.insert(row.code).second) << Hex(row.code) << " twice";
        // Compares addresses, not contents: the lookup has to return the very row of the table, so
        // a copy with equal fields would fail here.
        EXPECT_EQ(find(row.code), &row) << Hex(row.code);
    }
    // The counter is wider than the code it stands for: a std::uint8_t would wrap from 255 to 0
    // and the loop would not end.
    for (unsigned code = 0; code < 256; ++code) {
        const Row* row = find(static_cast<std::uint8_t>(code));
        // Holds both ways: a code with a row must be found, and a code without one must give null.
        EXPECT_EQ(row != nullptr, codes.contains(code)) << Hex(code);
        if (!row) {
            EXPECT_EQ(text(static_cast<std::uint8_t>(code)), "unknown (" + Hex(code) + ")");
        } else {
            EXPECT_EQ(row->code, code);
            // Only the ending is common to the tables, as what comes before it is a name in some
            // and a size in others. The full text is compared for mappers below and for chosen
            // codes above.
            EXPECT_TRUE(text(static_cast<std::uint8_t>(code)).ends_with(" (" + Hex(code) + ")"));
        }
    }
}

TEST(HeaderCodes, EveryCodeRoundTripsThroughItsRow) {
    ExpectRoundTrips(MapperRows(), FindMapper, MapperText);
    ExpectRoundTrips(ROMSizeRows(), FindROMSize, ROMSizeText);
    ExpectRoundTrips(RAMSizeRows(), FindRAMSize, RAMSizeText);
    ExpectRoundTrips(DestinationRows(), FindDestination, DestinationText);
    ExpectRoundTrips(OldLicenseeRows(), FindOldLicensee, OldLicenseeText);
    for (const MapperRow& row : MapperRows()) {
        EXPECT_EQ(MapperText(row.code), std::string(row.name) + " (" + Hex(row.code) + ")");
    }
    std::set<std::string_view> newCodes;
    for (const NewLicenseeRow& row : NewLicenseeRows()) {
        // A code of another length ends the test here, since the lookup and the quoted text below
        // are for two letters.
        ASSERT_EQ(row.code.size(), 2u);
        EXPECT_TRUE(newCodes.insert(row.code).second) << row.code;
        // The lookup takes the code as bytes, as they lie in a header, so the letters of the row
        // are copied into a vector first.
        const std::vector<std::uint8_t> code(row.code.begin(), row.code.end());
        EXPECT_EQ(FindNewLicensee(code), &row);
        EXPECT_EQ(NewLicenseeText(code),
                  std::string(row.name) + " (\"" + std::string(row.code) + "\")");
    }
}

TEST(HeaderCodes, SizesFollowTheirBanks) {
    for (const ROMSizeRow& row : ROMSizeRows()) {
        EXPECT_EQ(row.Bytes(), row.banks * 16 * KiB);
        // The sizes of the codes up to 8 double with each code.
        if (row.code <= 8) {
            // Code 0 gives 32 KiB, which is 2 banks, and code 5 gives 32 KiB shifted by 5, which
            // is 1 MiB or 64 banks. Codes such as $52 with its 72 banks do not follow the shift,
            // hence the limit.
            EXPECT_EQ(row.Bytes(), 32 * KiB << row.code) << Hex(row.code);
        }
    }
    for (const RAMSizeRow& row : RAMSizeRows()) {
        EXPECT_EQ(row.Bytes(), row.banks * 8 * KiB);
    }
    EXPECT_EQ(FindROMSize(0x52)->Bytes(), 72 * 16 * KiB);
    EXPECT_EQ(FindRAMSize(0x05)->Bytes(), 64 * KiB);
    // The unused code has a row of its own, so the lookup succeeds, but the row stands for no RAM
    // at all.
    EXPECT_EQ(FindRAMSize(UnusedRAMSizeCode)->Bytes(), 0u);
}

// What the mapper pages tell of each family, on one row of it.
struct MapperCase {
    std::uint8_t code;
    // HasRAM, HasBattery and the like joined by |, compared as a whole, so a part too many fails
    // as surely as one missing.
    unsigned parts;
    RAMCode ramCode;
    MapperReach reach;
};

TEST(HeaderCodes, MappersHaveWhatTheirPagesSay) {
    // Limits not named here or in the cases below keep the defaults of MapperReach, and they are
    // compared too. A row that sets a limit its case leaves out therefore fails, unless it sets
    // the default.
    const MapperReach mbc1{
        .rom = 2 * MiB, .ram = 32 * KiB, .largeROM = 1 * MiB, .ramBesideLargeROM = 8 * KiB};
    const MapperReach mbc3{
        .rom = 2 * MiB, .ram = 32 * KiB, .mbc30ROM = 4 * MiB, .mbc30RAM = 64 * KiB};
    const std::vector<MapperCase> cases = {
        {0x00, 0, RAMCode::None, {.rom = 32 * KiB, .ram = 8 * KiB}},
        {0x01, 0, RAMCode::None, mbc1},
        {0x03, HasRAM | HasBattery, RAMCode::Sized, mbc1},
        {0x05, HasRAM, RAMCode::None, {.rom = 256 * KiB}},
        {0x09, HasRAM | HasBattery, RAMCode::Sized, {.rom = 32 * KiB, .ram = 8 * KiB}},
        {0x0D, HasRAM | HasBattery, RAMCode::Sized, {.rom = 8 * MiB, .ram = 128 * KiB}},
        {0x0F, HasTimer | HasBattery, RAMCode::None, mbc3},
        {0x10, HasTimer | HasRAM | HasBattery, RAMCode::Sized, mbc3},
        {0x19, 0, RAMCode::None, {.rom = 8 * MiB, .ram = 128 * KiB}},
        {0x1B, HasRAM | HasBattery, RAMCode::Sized, {.rom = 8 * MiB, .ram = 128 * KiB}},
        {0x1E, HasRumble | HasRAM | HasBattery, RAMCode::Sized, {.rom = 8 * MiB, .ram = 64 * KiB}},
        {0x20, HasRAM, RAMCode::Unchecked, {.rom = 1 * MiB, .ram = 32 * KiB}},
        {0x22, HasSensor | HasRumble | HasRAM | HasBattery, RAMCode::None, {.rom = 2 * MiB}},
        {0xFC, HasRAM, RAMCode::Unchecked, {.rom = 1 * MiB, .ram = 128 * KiB}},
        {0xFD, 0, RAMCode::Unchecked, {}},
        {0xFE, HasTimer | HasRAM | HasBattery, RAMCode::Unchecked, {.rom = 2 * MiB}},
        {0xFF, HasRAM | HasBattery, RAMCode::Sized, {}},
    };
    for (const MapperCase& c : cases) {
        SCOPED_TRACE(MapperText(c.code));
        const MapperRow* row = FindMapper(c.code);
        // Must end the test rather than go on, as the lines below read through the pointer.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->parts, c.parts);
        EXPECT_EQ(row->ramCode, c.ramCode);
        EXPECT_EQ(row->reach.rom, c.reach.rom);
        EXPECT_EQ(row->reach.ram, c.reach.ram);
        EXPECT_EQ(row->reach.largeROM, c.reach.largeROM);
        EXPECT_EQ(row->reach.ramBesideLargeROM, c.reach.ramBesideLargeROM);
        EXPECT_EQ(row->reach.mbc30ROM, c.reach.mbc30ROM);
        EXPECT_EQ(row->reach.mbc30RAM, c.reach.mbc30RAM);
    }
    // A name that says RAM is a mapper with RAM, and the other way round.
    for (const MapperRow& row : MapperRows()) {
        if (std::string_view(row.name).find("+RAM") != std::string_view::npos) {
            EXPECT_TRUE(row.Has(HasRAM)) << row.name;
        }
        // Holds one way only: code $05 has RAM although its RAMCode is None, and $20 has RAM with
        // Unchecked.
        if (row.ramCode == RAMCode::Sized) {
            EXPECT_TRUE(row.Has(HasRAM)) << row.name;
        }
        // Compared as equal truth values, so a battery without the word fails as well as the word
        // without a battery. $FE is let through because its name is plain HuC3 while its parts
        // include a battery.
        EXPECT_EQ(row.Has(HasBattery),
                  std::string_view(row.name).find("BATTERY") != std::string_view::npos ||
                      row.code == 0xFE)
            << row.name;
    }
}

} // namespace
} // namespace cart
