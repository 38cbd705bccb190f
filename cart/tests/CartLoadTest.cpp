/*
 * Checks that reading a cart gives the same result and the same failures whether the file is named
 * by its full path or by its name in an already open folder. Both ways stand behind one function
 * signature, and the tests loop over them with files written into a fresh temporary folder. One
 * test works out the image, the sum of the later bytes and the length from the bytes it wrote, and
 * compares these with what was read. The other provokes failures and compares the message of the
 * CartError thrown; its refused open comes from an OsFiles override installed for that case alone.
 */
#include "CartLoad.h"
#include "CartError.h"
#include "OsFiles.h"
#include "TestCarts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace cart {
namespace {

using testing::Bytes;

// Reads path, which lies in folder, by its path or by its name in the open folder.
using ReadWay = std::function<CartState(const std::string& folder, const std::string& name,
                                        const Progress& progress)>;

std::vector<std::pair<std::string, ReadWay>> ReadWays() {
    return {
        {"by path",
         [](const std::string& folder, const std::string& name, const Progress& progress) {
             return ReadCart(folder + "/" + name, progress);
         }},
        {"in its folder",
         [](const std::string& folder, const std::string& name, const Progress& progress) {
             const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
             // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has
             // to return a CartState.
             EXPECT_GE(fd, 0);
             try {
                 CartState cart = ReadCartAt(fd, name, progress);
                 ::close(fd);
                 return cart;
             } catch (...) {
                 ::close(fd);
                 // Passed on after the close, so that the failure test still catches the CartError
                 // and the descriptor does not leak.
                 throw;
             }
         }},
    };
}

TEST(ReadCart, ReadsTheImageTheRestsSumAndTheLengthInOnePass) {
    for (const auto& [way, read] : ReadWays()) {
        // Sizes around the first block: nothing, a bare header, exactly the image, one byte past
        // it, and a rest of 70000 - 32768 = 37232 bytes.
        for (const std::size_t size :
             {std::size_t{0}, HeaderEnd, ImageSize, ImageSize + 1, std::size_t{70000}}) {
            SCOPED_TRACE(way + ", " + std::to_string(size));
            const testing::TempDir dir;
            const Bytes bytes = testing::MakeCart(size, 3);
            testing::WriteFile(dir.Path("cart.gb"), bytes);
            std::vector<std::uint64_t> told;
            const CartState cart = read(dir.Root().string(), "cart.gb",
                                        [&](std::uint64_t done, std::uint64_t total, bool) {
                                            EXPECT_EQ(total, size);
                                            told.push_back(done);
                                        });

            // Zeroed first, so that a file shorter than the image is expected to leave zeros
            // behind its last byte.
            Image image{};
            std::copy_n(bytes.begin(), std::min(size, ImageSize), image.begin());
            std::uint16_t rest = 0;
            for (std::size_t i = ImageSize; i < size; ++i) {
                rest = static_cast<std::uint16_t>(rest + bytes[i]);
            }
            EXPECT_EQ(cart.CartImage, image);
            EXPECT_EQ(cart.RestSum, rest);
            EXPECT_EQ(cart.FileLength, size);
            // Told of the bytes past the image as they are read, the last time of the whole.
            EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
            // With no bytes past the image there may be no call at all, and ImageSize stands in.
            // For 70000 bytes an empty list would give 32768 against 70000 and fail.
            EXPECT_EQ(told.empty() ? ImageSize : told.back(), std::max(size, ImageSize));
        }
    }
}

// Denies the opening of a cart in a folder.
class RefusedOpenAt : public OsFiles {
  public:
    int OpenAt(int, const char*, int, mode_t) override {
        // The message is made from errno, so it must be set along with the -1: EACCES becomes
        // "File access denied".
        errno = EACCES;
        return -1;
    }
};

TEST(ReadCart, TellsWhyAReadFails) {
    const testing::TempDir dir;
    // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test instead
    // of failing.
    ASSERT_EQ(::mkfifo(dir.Path("fifo.gb").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(dir.Path("sub").c_str(), 0755), 0);
    testing::WriteFile(dir.Path("cart.gb"), testing::MakeCart(ImageSize));
    RefusedOpenAt refused;
    // Name, message, and whether the opening in the folder is refused.
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"none.gb", "File not found", false},
        {"sub", "I/O error 21", false},
        {"fifo.gb", "I/O error 19", false},
        {"cart.gb", "File access denied", true},
    };
    for (const auto& [way, read] : ReadWays()) {
        for (const auto& [name, message, refuse] : cases) {
            // The override denies only OpenAt, so this case is kept to the read that starts from a
            // folder.
            if (refuse && way == "by path") {
                continue;
            }
            SCOPED_TRACE(way + ", " + name);
            // Lives for one round of the loop, so the override is gone before the next case, also
            // when the read throws.
            std::optional<ScopedOsFiles> installed;
            if (refuse) {
                installed.emplace(refused);
            }
            try {
                read(dir.Root().string(), name, {});
                ADD_FAILURE() << "no failure";
            } catch (const CartError& error) {
                EXPECT_EQ(error.what(), message);
            }
        }
    }
    // Only for full paths: a missing folder has another message than a missing file, and an empty
    // name leads to the folder itself.
    const std::pair<std::string, std::string> paths[] = {
        {dir.Path("none/cart.gb"), "Invalid filename"},
        {dir.Path(""), "I/O error 21"},
    };
    for (const auto& [path, message] : paths) {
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
