#pragma once

// What the tests of loading and saving share: a folder of carts made by the
// test, the failure an action ends in, an answer to the save's question, and
// what a patched copy of a cart must be.

#include "CartError.h"
#include "CartFiles.h"
#include "TestCarts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

namespace cart {

inline std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const CartError& e) {
        return e.what();
    }
    return "no failure";
}

inline AskDestination Answer(const std::string& path, int* asked = nullptr) {
    return [path, asked]() -> std::optional<std::string> {
        if (asked) {
            ++*asked;
        }
        return path;
    };
}

class CartFilesTest : public ::testing::Test {
  protected:
    std::string MakeCartFile(const std::string& name, std::size_t size, std::uint32_t seed = 1) {
        const std::string path = dir.Path(name);
        testing::WriteFile(path, testing::MakeCart(size, seed));
        return path;
    }

    // What a patched cart must be: the source with the image as its first block,
    // and check values that the console accepts.
    void ExpectPatchedCopy(const testing::Bytes& saved, const testing::Bytes& source) {
        ASSERT_EQ(saved.size(), source.size());
        const std::size_t head = std::min(source.size(), ImageSize);
        EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + head, cart.CartImage.begin()));
        EXPECT_TRUE(std::equal(saved.begin() + head, saved.end(), source.begin() + head));
        EXPECT_EQ(saved.at(ComplementOffset), testing::ConsoleComplement(saved));
        EXPECT_EQ(testing::StoredCheckSumOf(saved), testing::ConsoleCheckSum(saved));
    }

    testing::TempDir dir;
    CartState cart;
    testing::FakeFields fields;
};

} // namespace cart
