/*
 * Checks how the title, the manufacturer code, the type bytes and the checksum pass between text
 * and the bytes of a cart image. Title tests put raw bytes into an image, read them as text, store
 * a text over them and compare the title bytes again. The code shares the title's last four bytes,
 * so its tests follow both through the same store. The refusal tests hold the exact message,
 * because that is what the user gets to see.
 */
#include "CartImage.h"
#include "CartError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cart {
namespace {

using Title = std::vector<std::uint8_t>;

// The title may have at most TitleLength bytes; a longer one would run into the bytes that follow
// it. Where a shorter one ends, the image stays zero.
Image ImageWithTitle(const Title& title) {
    Image image{};
    std::copy(title.begin(), title.end(), image.begin() + TitleOffset);
    return image;
}

Title TitleOf(const Image& image) {
    return Title(image.begin() + TitleOffset, image.begin() + TitleOffset + TitleLength);
}

// Fills a title up with zeros, the form that a stored one must have; a longer one would be cut.
Title Padded(Title title) {
    title.resize(TitleLength, 0);
    return title;
}

struct TitleCase {
    const char* name;
    Title stored;
    std::string text;
    // Differs from stored where a zero stood between letters: the text has no place for it, so the
    // letters close up.
    Title writtenBack;
};

void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.name;
}

class TitleConversion : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleConversion, ReadsAndWritesBack) {
    const TitleCase& c = GetParam();
    const Image loaded = ImageWithTitle(Padded(c.stored));
    EXPECT_EQ(TitleText(loaded), c.text);

    // The old title is filled with 0xAA so that a short title which left the bytes behind it alone
    // would show. These bytes are neither capitals nor digits, so they don't pass for a code that
    // must be kept.
    Image image = ImageWithTitle(Title(TitleLength, 0xAA));
    StoreTitle(image, TitleFromText(c.text));
    EXPECT_EQ(TitleOf(image), Padded(c.writtenBack));
    EXPECT_EQ(image[TitleOffset + TitleLength], 0) << "the cart type byte is not the title's";
}

// The text is UTF-8 and the title Latin-1, a byte a character: 0xE9 reads as C3 A9 and is written
// back as the one byte 0xE9.
INSTANTIATE_TEST_SUITE_P(
    Titles, TitleConversion,
    ::testing::Values(
        TitleCase{"FiveLetters", {'Z', 'E', 'L', 'D', 'A'}, "ZELDA", {'Z', 'E', 'L', 'D', 'A'}},
        TitleCase{"ZeroInsideIsLeftOut", {'A', 'B', 0, 'C', 'D'}, "ABCD", {'A', 'B', 'C', 'D'}},
        TitleCase{"FifteenFillEveryByte", Title(15, 'X'), "XXXXXXXXXXXXXXX", Title(15, 'X')},
        TitleCase{"Empty", {}, "", {}},
        TitleCase{"HighBytesAreLatin1",
                  {0xE9, 0xFF, 0x80},
                  "\xC3\xA9\xC3\xBF\xC2\x80",
                  {0xE9, 0xFF, 0x80}}),
    [](const auto& info) { return info.param.name; });

// Zero is left out, as it never reaches the text. From 0x80 on the fifteen characters take 30
// bytes of UTF-8, so the length limit must count characters. The counter is wider than a byte,
// which would wrap from 0xFF to 0 and never end the loop.
TEST(TitleConversion, EveryNonZeroByteSurvivesTheRoundTrip) {
    for (unsigned byte = 1; byte <= 0xFF; ++byte) {
        const Title title(TitleLength, static_cast<std::uint8_t>(byte));
        Image image{};
        StoreTitle(image, TitleFromText(TitleText(ImageWithTitle(title))));
        ASSERT_EQ(TitleOf(image), title) << "byte " << byte;
    }
}

// Title bytes 0x134-0x142 as the load finds them, the title and code read from
// them, a title typed over them, and the bytes it leaves.
struct CodeCase {
    const char* name;
    std::string stored; // 15 bytes
    std::string text;
    // Empty where the last four bytes are to be read as part of the title.
    std::optional<std::string> code;
    std::string typed;
    std::string written; // 15 bytes
};

void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << c.name;
}

// The length check catches a miscounted run of \0 in the cases below.
Title Bytes15(const std::string& text) {
    EXPECT_EQ(text.size(), TitleLength);
    return Title(text.begin(), text.end());
}

class TitleBesideCode : public ::testing::TestWithParam<CodeCase> {};

TEST_P(TitleBesideCode, ReadsTheShortTitleAndKeepsTheCodeUnderIt) {
    const CodeCase& c = GetParam();
    // Whatever the Color flag says: the code is told by its own bytes.
    for (const std::uint8_t colorFlag : {0x00, 0x80, 0xC0}) {
        SCOPED_TRACE(int(colorFlag));
        Image image = ImageWithTitle(Bytes15(c.stored));
        image[CartTypeOffset] = colorFlag;
        EXPECT_EQ(TitleText(image), c.text);
        const std::optional<ManufacturerCodeBytes> code = HeldManufacturerCode(image);
        // Must stop the test when it fails, because the comparison below reads the expected code
        // without asking whether there is one.
        ASSERT_EQ(code.has_value(), c.code.has_value());
        if (code) {
            EXPECT_EQ(ManufacturerCodeText(*code), *c.code);
        }

        StoreTitle(image, TitleFromText(c.typed));
        EXPECT_EQ(TitleOf(image), Bytes15(c.written));
        EXPECT_EQ(image[CartTypeOffset], colorFlag);
    }
}

using namespace std::string_literals;

// The s suffix keeps the zeros: a plain literal would end at the first \0 when made into a string.
// Each code after a \0 starts with a letter, since a digit there would join the octal escape. The
// code begins at the twelfth byte, so eleven typed letters leave it whole, while thirteen run over
// its first two bytes and the other two are cleared. HOMEBREWGAMEXYZ ends in four capitals too,
// but has no zero before them.
INSTANTIATE_TEST_SUITE_P(
    Titles, TitleBesideCode,
    ::testing::Values(CodeCase{"ShortTitleAndCode", "ZELDA\0\0\0\0\0\0AZLE"s, "ZELDA", "AZLE",
                               "ZELDA", "ZELDA\0\0\0\0\0\0AZLE"s},
                      CodeCase{"GapInTheShortTitleCloses", "ZEL\0DA\0\0\0\0\0AZLE"s, "ZELDA",
                               "AZLE", "ZELDA", "ZELDA\0\0\0\0\0\0AZLE"s},
                      CodeCase{"CodeWithDigits", "POKEMON\0\0\0\0AAX1"s, "POKEMON", "AAX1", "PKMN",
                               "PKMN\0\0\0\0\0\0\0AAX1"s},
                      CodeCase{"EmptyTitle", "\0\0\0\0\0\0\0\0\0\0\0B2XE"s, "", "B2XE", "",
                               "\0\0\0\0\0\0\0\0\0\0\0B2XE"s},
                      CodeCase{"ElevenLettersLeaveTheCode", "ZELDA\0\0\0\0\0\0AZLE"s, "ZELDA",
                               "AZLE", "ABCDEFGHIJK", "ABCDEFGHIJKAZLE"},
                      CodeCase{"ThirteenLettersTakeItsBytes", "ZELDA\0\0\0\0\0\0AZLE"s, "ZELDA",
                               "AZLE", "ABCDEFGHIJKLM", "ABCDEFGHIJKLM\0\0"s},
                      // Carts without a code: the 15 bytes are the title, as on every other cart.
                      CodeCase{"FifteenLettersEndingInCapitals", "HOMEBREWGAMEXYZ",
                               "HOMEBREWGAMEXYZ", std::nullopt, "HOMEBREWGAMEXYZ",
                               "HOMEBREWGAMEXYZ"},
                      CodeCase{"LowerCaseIsNoCode", "ZELDA\0\0\0\0\0\0azle"s, "ZELDAazle",
                               std::nullopt, "ZELDAazle", "ZELDAazle\0\0\0\0\0\0"s},
                      CodeCase{"AZeroInItIsNoCode", "ZELDA\0\0\0\0\0\0AZ\0E"s, "ZELDAAZE",
                               std::nullopt, "ZELDAAZE", "ZELDAAZE\0\0\0\0\0\0\0"s},
                      CodeCase{"ASignInItIsNoCode", "ZELDA\0\0\0\0\0\0A-LE"s, "ZELDAA-LE",
                               std::nullopt, "ZELDAA-LE", "ZELDAA-LE\0\0\0\0\0\0"s}),
    [](const auto& info) { return info.param.name; });

// Here the code comes from the caller, not from the image, whose fifteen X hold none. Eleven
// letters and four code bytes just fill the 15; with a twelfth letter the whole code is dropped
// and the rest zeroed. Given no code, the store must clear the old X bytes.
TEST(TitleBesideCode, AGivenCodeIsWrittenUnderATitleThatLeavesItRoom) {
    const ManufacturerCodeBytes code = {'A', 'Z', 'L', 'E'};
    const struct {
        std::string typed;
        std::string written;
    } cases[] = {
        {"ZELDA", "ZELDA\0\0\0\0\0\0AZLE"s},
        {"ABCDEFGHIJK", "ABCDEFGHIJKAZLE"},
        {"ABCDEFGHIJKL", "ABCDEFGHIJKL\0\0\0"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Over a longer title that had taken the code's bytes.
        Image image = ImageWithTitle(Title(TitleLength, 'X'));
        StoreTitle(image, TitleFromText(c.typed), code);
        EXPECT_EQ(TitleOf(image), Bytes15(c.written));
        Image without = ImageWithTitle(Title(TitleLength, 'X'));
        StoreTitle(without, TitleFromText(c.typed), std::nullopt);
        EXPECT_EQ(TitleOf(without), Padded(Title(c.typed.begin(), c.typed.end())));
    }
}

// The euro sign is U+20AC, above the 0xFF that one byte can hold; the byte FF never occurs in
// UTF-8; the last text has 16 characters, one too many.
TEST(TitleConversion, RefusesTextThatHasNoTitleBytes) {
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"\xE2\x82\xAC uro", "'\xE2\x82\xAC uro' has a character that a cart title can't hold"},
        {"bad \xFF utf-8", "'bad \xFF utf-8' has a character that a cart title can't hold"},
        {"SIXTEEN LETTERS!", "'SIXTEEN LETTERS!' is longer than 15 characters"},
    };
    for (const auto& c : cases) {
        try {
            TitleFromText(c.text);
            ADD_FAILURE() << "no failure for " << c.text;
        } catch (const CartError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

struct TypeCase {
    std::string text;
    std::uint8_t byte;
};

void PrintTo(const TypeCase& c, std::ostream* os) {
    *os << c.text;
}

class TypeText : public ::testing::TestWithParam<TypeCase> {};

TEST_P(TypeText, GivesTheLowByte) {
    EXPECT_EQ(TypeByte(GetParam().text), GetParam().byte);
}

// Only the low byte of the 32-bit number counts: 300 is 256 + 44 and gives 44, -1 gives 255. Zeros
// in front don't use up the hex digits, so $00000000000101 is 0x101 and gives 1. The cases have no
// name generator, as signs such as $ and - can't stand in a test name.
INSTANTIATE_TEST_SUITE_P(
    Accepted, TypeText,
    ::testing::Values(TypeCase{"128", 0x80}, TypeCase{"$80", 0x80}, TypeCase{"0", 0x00},
                      TypeCase{"256", 0}, TypeCase{"-1", 255}, TypeCase{"300", 44},
                      TypeCase{"384", 0x80}, TypeCase{"$C0", 192}, TypeCase{"$c0", 192},
                      TypeCase{"  3", 3}, TypeCase{"  $1f", 0x1F}, TypeCase{"+5", 5},
                      TypeCase{"-0", 0}, TypeCase{"007", 7}, TypeCase{"2147483647", 0xFF},
                      TypeCase{"-2147483648", 0x00}, TypeCase{"$FFFFFFFF", 0xFF},
                      TypeCase{"$00000000000101", 0x01}));

class BadTypeText : public ::testing::TestWithParam<std::string> {};

TEST_P(BadTypeText, FailsNamingTheWholeText) {
    try {
        TypeByte(GetParam());
        ADD_FAILURE() << "no failure";
    } catch (const CartError& e) {
        EXPECT_EQ(std::string(e.what()), "'" + GetParam() + "' is not a valid integer value");
    }
}

// Blanks may lead but not follow, a tab is no blank, and a sign can't go with $. The three long
// numbers lie one beyond the limits that the accepted cases reach: 2147483647, -2147483648 and
// $FFFFFFFF.
INSTANTIATE_TEST_SUITE_P(Refused, BadTypeText,
                         ::testing::Values("abc", "12 ", "", "   ", "+", "-", "$", "+$1", "-$1",
                                           "$ 1", "$G", "1 2", "\t1", "0x10", "1.0", "2147483648",
                                           "-2147483649", "$100000000", "?", " ?"));

// Two different bytes are needed to see the order: 0x12AB is stored as 0x12, then 0xAB, and must
// read back the same.
TEST(CheckSumBytes, AreBigEndian) {
    Image image{};
    StoreCheckSum(image, 0x12AB);
    EXPECT_EQ(image[CheckSumOffset], 0x12);
    EXPECT_EQ(image[CheckSumOffset + 1], 0xAB);
    EXPECT_EQ(StoredCheckSum(image), 0x12AB);
}

} // namespace
} // namespace cart
