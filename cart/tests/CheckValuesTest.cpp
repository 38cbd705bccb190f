/*
 * Checks how the header complement and the global checksum are worked out and stored, and the fast
 * byte sums underneath them. CalcValues takes the title, cart type and SGB type from the fields,
 * stores them into the image in that order, then stores the complement and the checksum and writes
 * both back to the fields. The tests compare its results with independent calculations from the
 * testing helpers or with values worked out by hand. Others stop it halfway with bad input, to fix
 * which bytes and fields are already changed at that point and which are not.
 */
#include "CheckValues.h"
#include "ByteSum.h"
#include "CartError.h"
#include "TestCarts.h"

#include <gtest/gtest.h>

namespace cart {
namespace {

using testing::Bytes;
using testing::FakeFields;

// Turns the image into the byte vector that the reference calculations take.
Bytes ImageBytes(const CartState& cart) {
    return Bytes(cart.CartImage.begin(), cart.CartImage.end());
}

// Needs at least ImageSize bytes, as that many are copied without a check. RestSum and the file
// length keep their defaults, so the image counts as the whole cart.
CartState StateOf(const Bytes& cart) {
    CartState state;
    std::copy(cart.begin(), cart.begin() + ImageSize, state.CartImage.begin());
    return state;
}

TEST(SumBytes, EveryWayMatchesAPlainSumForEveryLengthAndStart) {
    // Lengths across several of the fixed blocks and vector steps the sums are
    // taken in, from starts that put the loads on and off 16-byte lines; all
    // 0xFF as well as mixed bytes, so that the sum wraps. Every summer this
    // processor has: a build on another one takes another.
    std::vector<ByteSummer> summers = ByteSummers();
    summers.push_back({"SumBytes", SumBytes});
    for (const Bytes& bytes : {testing::MakeCart(2100, 7), Bytes(2100, 0xFF)}) {
        for (const std::size_t start : {0, 1, 15, 33}) {
            std::uint16_t expected = 0;
            // Grows by one byte a round, and expected grows with it, so each length is checked
            // without summing again from the start. With 0xFF bytes the first wrap comes at the
            // 258th byte, since 257 * 255 is 65535.
            for (std::size_t size = 0; start + size <= bytes.size(); ++size) {
                const std::span part(bytes.data() + start, size);
                for (const ByteSummer& summer : summers) {
                    ASSERT_EQ(summer.sum(part), expected)
                        << summer.name << ", start " << start << ", size " << size;
                }
                // The last length has no next byte to add; reading one would go past the end.
                if (start + size < bytes.size()) {
                    expected = static_cast<std::uint16_t>(expected + bytes[start + size]);
                }
            }
        }
    }
}

// Can be followed by hand: of the 25 header bytes that the complement covers only the title's '?'
// (63) is not zero, so it is 0 - 63 - 25 = -88, or 168 modulo 256. The checksum then counts both
// bytes, 63 + 168 = 231 ($00E7), stored high byte first.
TEST(CalcValues, FromTheStartStateStoresTheTitleQuestionMark) {
    CartState cart;
    FakeFields fields;
    CalcValues(cart, fields);

    EXPECT_EQ(fields.Text(Field::Complement), "168");
    EXPECT_EQ(fields.Text(Field::CheckSum), "231");
    EXPECT_EQ(cart.CartImage[TitleOffset], 0x3F);
    EXPECT_EQ(cart.CartImage[CartTypeOffset], 0);
    EXPECT_EQ(cart.CartImage[SGBTypeOffset], 0);
    EXPECT_EQ(cart.CartImage[ComplementOffset], 168);
    EXPECT_EQ(cart.CartImage[CheckSumOffset], 0x00);
    EXPECT_EQ(cart.CartImage[CheckSumOffset + 1], 0xE7);
}

TEST(CalcValues, StoresWhatTheConsoleChecks) {
    // Two banks only, so that the image is the whole cart.
    CartState cart = StateOf(testing::MakeCart(ImageSize, 7));
    FakeFields fields;
    fields.SetText(Field::CartName, "NEW TITLE");
    fields.SetText(Field::CartType, "$C0");
    fields.SetText(Field::SGBType, "0");
    // Neither this text nor the next is a number, yet nothing fails: both fields are results that
    // get overwritten, not input.
    fields.SetText(Field::CheckSum, "typed");
    fields.SetText(Field::Complement, "typed");
    CalcValues(cart, fields);

    const Bytes image = ImageBytes(cart);
    EXPECT_EQ(image[CartTypeOffset], 0xC0);
    EXPECT_EQ(image[SGBTypeOffset], 0);
    EXPECT_EQ(image[ComplementOffset], testing::ConsoleComplement(image));
    // The complement is itself one of the bytes summed, so this holds only if it is stored before
    // the checksum is taken.
    EXPECT_EQ(testing::StoredCheckSumOf(image), testing::ConsoleCheckSum(image));
    EXPECT_EQ(fields.Text(Field::Complement), std::to_string(image[ComplementOffset]));
    EXPECT_EQ(fields.Text(Field::CheckSum), std::to_string(testing::StoredCheckSumOf(image)));
}

TEST(CalcValues, CountsTheRestSumAndGivesTheSameValuesTwice) {
    CartState cart = StateOf(testing::MakeCart(ImageSize, 3));
    // Large enough to wrap the 16-bit sum: adding 0xFFF0 is the same as taking away 16.
    cart.RestSum = 0xFFF0;
    FakeFields fields;
    fields.SetText(Field::CartName, "A");
    CalcValues(cart, fields);
    const FakeFields first = fields;
    const Image firstImage = cart.CartImage;
    // The second run starts with check values already in the image. It gives the same result only
    // because the stored checksum is left out of the sum and the complement is replaced before it
    // is counted.
    CalcValues(cart, fields);

    EXPECT_EQ(fields.All(), first.All());
    EXPECT_EQ(cart.CartImage, firstImage);
    const std::uint16_t imageOnly = testing::ConsoleCheckSum(ImageBytes(cart));
    EXPECT_EQ(testing::StoredCheckSumOf(ImageBytes(cart)),
              static_cast<std::uint16_t>(imageOnly + 0xFFF0));
}

// With the cart type untouched, the SGB type is not read either, so "xyz" does not throw and both
// bytes keep what the cart had.
TEST(CalcValues, LeavesTheTypeBytesWhenCartTypeIsThePlaceholder) {
    CartState cart = StateOf(testing::MakeCart(ImageSize));
    FakeFields fields;
    fields.SetText(Field::CartName, "");
    fields.SetText(Field::SGBType, "xyz");
    EXPECT_NO_THROW(CalcValues(cart, fields));
    EXPECT_EQ(cart.CartImage[CartTypeOffset], 0x80);
    EXPECT_EQ(cart.CartImage[SGBTypeOffset], 3);
    for (std::size_t i = 0; i < TitleLength; ++i) {
        EXPECT_EQ(cart.CartImage[TitleOffset + i], 0) << "an empty title is all zero";
    }
}

// Input that makes CalcValues throw, with the message expected and the cart type byte left behind,
// which shows how far it got.
struct FailureCase {
    const char* name;
    std::string cartType;
    std::string sgbType;
    std::string message;
    std::uint8_t cartTypeAfter;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class CalcFailure : public ::testing::TestWithParam<FailureCase> {};

// Fixes the state after a failure: there is no rollback. The title is stored before the types are
// read, so it is already new, while the SGB type, the check values and their two fields stay old.
TEST_P(CalcFailure, KeepsWhatWasStoredBeforeItAndTheOldCheckValues) {
    const FailureCase& c = GetParam();
    CartState cart = StateOf(testing::MakeCart(ImageSize));
    const Image before = cart.CartImage;
    FakeFields fields;
    fields.SetText(Field::CartName, "PATCHED");
    fields.SetText(Field::CartType, c.cartType);
    fields.SetText(Field::SGBType, c.sgbType);
    fields.SetText(Field::Complement, "1");
    fields.SetText(Field::CheckSum, "2");

    try {
        CalcValues(cart, fields);
        FAIL() << "no failure";
    } catch (const CartError& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(TitleText(cart.CartImage), "PATCHED");
    EXPECT_EQ(cart.CartImage[CartTypeOffset], c.cartTypeAfter);
    EXPECT_EQ(cart.CartImage[SGBTypeOffset], before[SGBTypeOffset]);
    EXPECT_EQ(cart.CartImage[ComplementOffset], before[ComplementOffset]);
    EXPECT_EQ(StoredCheckSum(cart.CartImage), StoredCheckSum(before));
    EXPECT_EQ(fields.Text(Field::Complement), "1");
    EXPECT_EQ(fields.Text(Field::CheckSum), "2");
}

// "64" is valid and stored as 0x40 before the SGB type fails. With "abc" the cart type itself
// fails, so the byte stays at the 0x80 the cart was made with.
INSTANTIATE_TEST_SUITE_P(Types, CalcFailure,
                         ::testing::Values(FailureCase{"SgbFailsAfterCartTypeIsStored", "64", "xyz",
                                                       "'xyz' is not a valid integer value", 0x40},
                                           FailureCase{"CartTypeFailsFirst", "abc", "1",
                                                       "'abc' is not a valid integer value", 0x80}),
                         [](const auto& info) { return info.param.name; });

// The text is the euro sign in UTF-8, which gives no byte a title can hold. It fails before
// anything is stored, so even the valid cart type "0" does not reach the image and the complement
// still shows its placeholder.
TEST(CalcValues, ATitleWithoutBytesChangesNothing) {
    CartState cart = StateOf(testing::MakeCart(ImageSize));
    const Image before = cart.CartImage;
    FakeFields fields;
    fields.SetText(Field::CartName, "\xE2\x82\xAC");
    fields.SetText(Field::CartType, "0");
    EXPECT_THROW(CalcValues(cart, fields), CartError);
    EXPECT_EQ(cart.CartImage, before);
    EXPECT_EQ(fields.Text(Field::Complement), "?");
}

} // namespace
} // namespace cart
