// Mapper names as users type them, good and bad, against the codes that the
// cart format gives each mapper.

#include "MapperNames.h"
#include "CartError.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The rows show what is forgiven: case, an underscore for a blank, extra blanks at the ends,
// between words and around the plus signs, any order of the parts, and BANDAI left out before
// TAMA5.
TEST(MapperNames, ReadTheSpellingsThatUsersType) {
    const struct {
        std::string name;
        std::uint8_t code;
    } cases[] = {
        {"ROM ONLY", 0x00},
        {"ROM_ONLY", 0x00},
        {"rom only", 0x00},
        {"  ROM   ONLY ", 0x00},
        {"mbc1", 0x01},
        {"MBC5+RAM+BATTERY", 0x1B},
        {"mbc5+ram+battery", 0x1B},
        {"MBC5 + BATTERY + RAM", 0x1B},
        {"battery+ram+MBC5", 0x1B},
        {"MBC3+TIMER+RAM+BATTERY", 0x10},
        {"MBC3 + battery + timer", 0x0F},
        {"MBC5+RUMBLE", 0x1C},
        {"mbc7+sensor+rumble+ram+battery", 0x22},
        {"ROM+RAM", 0x08},
        {"MMM01+RAM", 0x0C},
        {"POCKET_CAMERA", 0xFC},
        {"TAMA5", 0xFD},
        {"bandai tama5", 0xFD},
        {"HuC3", 0xFE},
        {"HUC1+RAM+BATTERY", 0xFF},
    };
    for (const auto& [name, code] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(cart::MapperFromName(name), code);
    }
}

// The suggestions share the mapper that was typed: MBC2+RAM brings up the MBC2 names, while MBC4
// matches none and gets the hint about the list. A part given twice is not merged, so MBC1+RAM+RAM
// fails, and an empty name counts as one empty part.
TEST(MapperNames, FailForANameNoMapperHasWithTheNearest) {
    const struct {
        std::string name;
        std::string message;
    } cases[] = {
        {"MBC2+RAM", "no mapper has that name; nearest: MBC2, MBC2+BATTERY"},
        {"MBC4", "no mapper has that name; \"help\" lists them"},
        {"MBC1+RAM+RAM", "no mapper has that name; nearest: MBC1+RAM, MBC1+RAM+BATTERY"},
        {"MBC5++RAM", "not a mapper name: an empty part"},
        {"", "not a mapper name: an empty part"},
        {"MBC3+TIMER",
         "no mapper has that name; nearest: MBC3+TIMER+BATTERY, MBC3+TIMER+RAM+BATTERY"},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        // Caught by hand because the whole message is compared, not just the type. A name that is
        // read after all reaches ADD_FAILURE, and the loop goes on to the next case.
        try {
            cart::MapperFromName(name);
            ADD_FAILURE() << "read";
        } catch (const cart::CartError& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
}

TEST(MapperNames, ListEveryRowWithItsCode) {
    // The line break in each search pins that the code ends its line.
    const std::string text = cart::MapperNamesText();
    EXPECT_NE(text.find("ROM ONLY ($00)\n"), std::string::npos);
    EXPECT_NE(text.find("MBC5+RAM+BATTERY ($1B)\n"), std::string::npos);
    EXPECT_NE(text.find("HuC1+RAM+BATTERY ($FF)\n"), std::string::npos);
}

} // namespace
