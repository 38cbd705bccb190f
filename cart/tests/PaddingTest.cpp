// Padding planned on the cart held: the length, the bytes and the sums that it
// gives the cart, against a padded copy of the cart's bytes made here.

#include "CartPadding.h"

#include "CartError.h"
#include "CheckValues.h"
#include "TestCarts.h"

#include <gtest/gtest.h>

namespace cart {
namespace {

constexpr std::uint64_t KiB = 1024;
constexpr std::uint64_t MiB = 1024 * KiB;

// The cart as a load of bytes gives it.
CartState Held(const testing::Bytes& bytes) {
    CartState cart;
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), ImageSize),
                cart.CartImage.begin());
    cart.RestSum = testing::RestSumOf(bytes);
    cart.FileLength = bytes.size();
    cart.CartLoaded = true;
    return cart;
}

TEST(ROMSizeCodeToHold, GivesTheSmallestTableLengthThatHoldsIt) {
    const struct {
        std::uint64_t length;
        std::optional<std::uint8_t> code;
    } rows[] = {
        {0, 0x00},           {32 * KiB, 0x00}, {32 * KiB + 1, 0x01},        {64 * KiB, 0x01},
        {1 * MiB + 1, 0x06}, {8 * MiB, 0x08},  {8 * MiB + 1, std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ROMSizeCodeToHold(row.length), row.code) << row.length;
    }
}

TEST(PadCart, CountsThePaddingAsAFilePaddedOnDiskWould) {
    const struct {
        std::size_t length;
        std::uint64_t padTo;
        std::uint8_t fill;
    } rows[] = {
        {32 * KiB, 64 * KiB, 0xFF},   // all of it after the image
        {20000, 32 * KiB, 0xFF},      // all of it inside the image
        {20000, 64 * KiB, 0x00},      // both, with zeros
        {1 * MiB + 1, 2 * MiB, 0xA5}, // a count past 16 bits
        {40000, 64 * KiB + 3, 0x01},
    };
    for (const auto& row : rows) {
        testing::Bytes bytes = testing::MakeStartingCart(row.length);
        CartState cart = Held(bytes);
        PadCart(cart, row.padTo, row.fill);
        bytes.resize(row.padTo, row.fill);
        const CartState padded = Held(bytes);
        EXPECT_EQ(cart.CartImage, padded.CartImage) << row.length;
        EXPECT_EQ(cart.RestSum, padded.RestSum) << row.length;
        EXPECT_EQ(cart.FileLength, row.padTo);
        EXPECT_EQ(cart.Pad, (PendingPad{row.length, row.fill}));
    }
}

TEST(PadCart, NeverShortens) {
    for (const std::uint64_t to : {32 * KiB, 16 * KiB}) {
        CartState cart = Held(testing::MakeStartingCart(32 * KiB));
        const CartState before = cart;
        PadCart(cart, to);
        EXPECT_EQ(cart.FileLength, before.FileLength);
        EXPECT_EQ(cart.RestSum, before.RestSum);
        EXPECT_FALSE(cart.Pad);
    }
}

// The header of a file that ends inside it is the header held, not fill.
TEST(PadCart, KeepsTheHeaderOfAShortFile) {
    CartState cart = Held(testing::Bytes(0x120, 0x11));
    StoreField(cart.CartImage, HeaderField::Mapper, 0x1B);
    PadCart(cart, 32 * KiB);
    EXPECT_EQ(cart.CartImage[0x11F], 0x11) << "the file's own byte";
    EXPECT_EQ(cart.CartImage[0x120], 0x00);
    EXPECT_EQ(cart.CartImage[HeaderEnd - 1], 0x00);
    EXPECT_EQ(cart.CartImage[MapperOffset], 0x1B);
    EXPECT_EQ(cart.CartImage[HeaderEnd], 0xFF);
    EXPECT_EQ(cart.CartImage[ImageSize - 1], 0xFF);
}

// A second pad goes on from the first, from the file's own end.
TEST(PadCart, OnAPendingPadKeepsTheFileEndAndFill) {
    testing::Bytes bytes = testing::MakeStartingCart(40000);
    CartState cart = Held(bytes);
    PadCart(cart, 64 * KiB, 0x00);
    PadCart(cart, 128 * KiB, 0xFF);
    bytes.resize(128 * KiB, 0x00);
    EXPECT_EQ(cart.RestSum, testing::RestSumOf(bytes));
    EXPECT_EQ(cart.Pad, (PendingPad{40000, 0x00}));
}

TEST(PadToROMSize, SetsTheCodeOfTheLengthPaddedTo) {
    const struct {
        std::size_t length;
        std::uint64_t padded;
        std::uint8_t code;
    } rows[] = {
        {400, 32 * KiB, 0x00},
        {32 * KiB, 32 * KiB, 0x00},
        {32 * KiB + 1, 64 * KiB, 0x01},
        {1 * MiB + 1, 2 * MiB, 0x06},
    };
    for (const auto& row : rows) {
        CartState cart = Held(testing::MakeStartingCart(row.length));
        PadToROMSize(cart);
        EXPECT_EQ(cart.FileLength, row.padded) << row.length;
        EXPECT_EQ(FieldByte(cart.CartImage, HeaderField::ROMSize), row.code);
        EXPECT_EQ(cart.Pad.has_value(), row.padded != row.length);
    }
}

TEST(PadToROMSize, RefusesACartLongerThanTheLargestSize) {
    CartState cart;
    cart.FileLength = 8 * MiB + 1;
    const CartState before = cart;
    EXPECT_THROW(PadToROMSize(cart), CartError);
    EXPECT_EQ(cart.CartImage, before.CartImage);
    EXPECT_FALSE(cart.Pad);
}

} // namespace
} // namespace cart
