/*
 * Checks DrawLogo against the picture that ConsoleRows spells out by hand. One test draws a logo
 * that MendLogo wrote, one draws an all-zero image, and the parameterised one flips bits of a
 * single logo byte and looks for wrong pixels at the places worked out for it. The flipped images
 * start from MendLogo's bytes too, so a mistake in those fails the first test and can upset the
 * cases after it.
 */
#include "BootLogo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

namespace cart {
namespace {

// The console's logo as its boot code draws it, '#' for a dark pixel: the top
// four rows from the first 24 bytes, the bottom four from the rest, each pair of
// bytes a column four pixels wide, high nibble above low, high bit leftmost.
const char* const ConsoleRows[LogoHeight] = {
    "##...##.##.............................##.......",
    "###..##.##........##...................##.......",
    "###..##..........####..................##.......",
    "##.#.##.##.##.##..##..####..##.##...#####..####.",
    "##.#.##.##.###.##.##.##..##.###.##.##..##.##..##",
    "##..###.##.##..##.##.######.##..##.##..##.##..##",
    "##..###.##.##..##.##.##.....##..##.##..##.##..##",
    "##...##.##.##..##.##..#####.##..##..#####..####.",
};

std::string Row(const LogoPixels& pixels, std::size_t y) {
    std::string row;
    for (bool dark : pixels[y]) {
        row += dark ? '#' : '.';
    }
    return row;
}

// The image starts zeroed, so a dark pixel drawn from it can only come from the bytes that
// MendLogo wrote.
Image WithConsoleLogo() {
    Image image{};
    MendLogo(image);
    return image;
}

TEST(BootLogo, TheConsolesLogoDrawsTheKnownPictureAndNothingWrong) {
    const LogoPicture picture = DrawLogo(WithConsoleLogo());
    for (std::size_t y = 0; y < LogoHeight; ++y) {
        EXPECT_EQ(Row(picture.pixels, y), ConsoleRows[y]) << "row " << y;
    }
    EXPECT_EQ(picture.wrongCount, 0u);
    EXPECT_FALSE(picture.firstWrongOffset);
}

// With every logo bit 0, a pixel is wrong exactly where the console's is dark, so the wrong map
// must equal ConsoleRows. The first logo byte already counts, because the top row starts with two
// dark pixels.
TEST(BootLogo, AnEmptyLogoIsWrongWhereverTheConsolesIsDark) {
    const LogoPicture picture = DrawLogo(Image{});
    std::size_t dark = 0;
    for (std::size_t y = 0; y < LogoHeight; ++y) {
        EXPECT_EQ(Row(picture.wrong, y), ConsoleRows[y]) << "row " << y;
        dark += std::size_t(std::count(ConsoleRows[y], ConsoleRows[y] + LogoWidth, '#'));
    }
    EXPECT_EQ(picture.wrongCount, dark);
    EXPECT_EQ(picture.firstWrongOffset, LogoOffset);
}

struct WrongByteCase {
    const char* name;
    std::size_t index;                                   // in the logo
    std::uint8_t flips;                                  // bits changed in that byte
    std::set<std::pair<std::size_t, std::size_t>> wrong; // (row, x)
};

void PrintTo(const WrongByteCase& c, std::ostream* os) {
    *os << c.name;
}

class WrongByte : public ::testing::TestWithParam<WrongByteCase> {};

TEST_P(WrongByte, MarksExactlyThePixelsOfItsNibbles) {
    const WrongByteCase& c = GetParam();
    Image image = WithConsoleLogo();
    // XOR on a right logo makes each flipped bit wrong and leaves the others right, whatever the
    // byte held.
    image[LogoOffset + c.index] ^= c.flips;
    const LogoPicture picture = DrawLogo(image);
    std::set<std::pair<std::size_t, std::size_t>> wrong;
    for (std::size_t y = 0; y < LogoHeight; ++y) {
        for (std::size_t x = 0; x < LogoWidth; ++x) {
            if (picture.wrong[y][x]) {
                wrong.insert({y, x});
                EXPECT_NE(picture.pixels[y][x], ConsoleRows[y][x] == '#') << y << "," << x;
            }
        }
    }
    EXPECT_EQ(wrong, c.wrong);
    EXPECT_EQ(picture.wrongCount, c.wrong.size());
    EXPECT_EQ(picture.firstWrongOffset, LogoOffset + c.index);
}

// Within its half, an even index gives the upper two rows and an odd one the lower two. Index 30
// is 6 bytes into the bottom half, so its column is 6 / 2 = 3 and starts at x 12: the 4 of 0x42 is
// x 13 in row 4, the 2 is x 14 in row 5.
INSTANTIATE_TEST_SUITE_P(
    BootLogo, WrongByte,
    ::testing::Values(
        WrongByteCase{"FirstByteHighBit", 0, 0x80, {{0, 0}}},
        WrongByteCase{"SecondByteLowBit", 1, 0x01, {{3, 3}}},
        WrongByteCase{"LastOfTheTopHalf", 23, 0x10, {{2, 47}}},
        WrongByteCase{"FirstOfTheBottomHalf", 24, 0x08, {{5, 0}}},
        WrongByteCase{"BothNibbles", 30, 0x42, {{4, 13}, {5, 14}}},
        WrongByteCase{"LastByteWhole",
                      47,
                      0xFF,
                      {{6, 44}, {6, 45}, {6, 46}, {6, 47}, {7, 44}, {7, 45}, {7, 46}, {7, 47}}}),
    [](const ::testing::TestParamInfo<WrongByteCase>& info) { return info.param.name; });

} // namespace
} // namespace cart
