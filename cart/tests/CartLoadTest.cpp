#include "CartLoad.h"
#include "CartError.h"
#include "TestCarts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

namespace cart {
namespace {

using testing::Bytes;

TEST(ReadCart, ReadsTheImageTheRestsSumAndTheLengthInOnePass) {
    for (const std::size_t size :
         {std::size_t{0}, HeaderEnd, ImageSize, ImageSize + 1, std::size_t{70000}}) {
        SCOPED_TRACE(size);
        const testing::TempDir dir;
        const Bytes bytes = testing::MakeCart(size, 3);
        testing::WriteFile(dir.Path("cart.gb"), bytes);
        const CartState cart = ReadCart(dir.Path("cart.gb"));

        Image image{};
        std::copy_n(bytes.begin(), std::min(size, ImageSize), image.begin());
        std::uint16_t rest = 0;
        for (std::size_t i = ImageSize; i < size; ++i) {
            rest = static_cast<std::uint16_t>(rest + bytes[i]);
        }
        EXPECT_EQ(cart.CartImage, image);
        EXPECT_EQ(cart.RestSum, rest);
        EXPECT_EQ(cart.FileLength, size);
    }
}

TEST(ReadCart, TellsWhyAReadFails) {
    const testing::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.Path("fifo.gb").c_str(), 0644), 0);
    const std::pair<std::string, std::string> cases[] = {
        {dir.Path("none.gb"), "File not found"},
        {dir.Path("none/cart.gb"), "Invalid filename"},
        {dir.Path(""), "I/O error 21"},
        {dir.Path("fifo.gb"), "I/O error 19"},
    };
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path);
        try {
            ReadCart(path);
            ADD_FAILURE() << "no failure";
        } catch (const CartError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

} // namespace
} // namespace cart
