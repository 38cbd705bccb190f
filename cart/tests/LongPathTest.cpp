// A cart in a chain of folders whose absolute path is longer than any one
// call of the OS takes: loaded, saved and patched by a short relative path
// from the folder, and by the long path itself.

#include "CartFiles.h"
#include "CartFilesFixture.h"
#include "CartImage.h"
#include "CartLoad.h"
#include "CheckValues.h"
#include "TestCarts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace cart {
namespace {

using testing::Bytes;

// Each level adds a slash and 200 letters, so 25 levels add 5025 characters, more than the 4096 of
// PATH_MAX on Linux. One name alone stays under the usual limit of 255, so each folder can still
// be made by itself.
constexpr int Depth = 25;
const std::string FolderName(200, 'd');

// Removes name in folder and all that it holds, by descriptors, as no path reaches it.
void RemoveTree(int folder, const std::string& name) {
    // O_DIRECTORY makes the open fail for a plain file and O_NOFOLLOW for a symbolic link, so both
    // are unlinked by name below and a link's target is left alone.
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) {
        ::unlinkat(folder, name.c_str(), 0);
        return;
    }
    // The listing takes over the descriptor. It stays usable for the calls on the inner names
    // until closedir, which closes it too.
    DIR* listing = ::fdopendir(fd);
    // The names are gathered before anything is removed, so that the folder does not change while
    // it is being read.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") {
            names.push_back(entry->d_name);
        }
    }
    for (const std::string& inner : names) {
        RemoveTree(fd, inner);
    }
    ::closedir(listing);
    ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
}

// One read of up to 1 MiB, ample for the carts of 40000 bytes used here. A failed open or read
// gives empty bytes, which then fail the comparison in the caller.
Bytes ReadIn(int folder, const std::string& name) {
    const int fd = ::openat(folder, name.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0) << name;
    Bytes bytes(1 << 20);
    const ssize_t length = fd < 0 ? 0 : ::read(fd, bytes.data(), bytes.size());
    bytes.resize(static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
    ::close(fd);
    return bytes;
}

// The parameter chooses how the cart is named: true for the long absolute path, false for a bare
// name with the working directory set to the deepest folder.
class LongPath : public CartFilesTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        top_ = ::open(dir.Root().c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(top_, 0);
        // A duplicate, because the loop closes deep_ at each level while top_ has to stay open for
        // the removal in TearDown.
        deep_ = ::dup(top_);
        longFolder_ = dir.Root().string();
        for (int i = 0; i < Depth; ++i) {
            // Each folder is made and opened from the one above it, as the whole path is refused
            // once it grows past the limit.
            ASSERT_EQ(::mkdirat(deep_, FolderName.c_str(), 0755), 0);
            const int inner = ::openat(deep_, FolderName.c_str(), O_RDONLY | O_DIRECTORY);
            ASSERT_GE(inner, 0);
            ::close(deep_);
            deep_ = inner;
            longFolder_ += "/" + FolderName;
        }
        ASSERT_GT(longFolder_.size(), std::size_t{PATH_MAX});
        source_ = testing::MakeCart(40000, 4);
        const int fd = ::openat(deep_, "cart.gb", O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_EQ(::write(fd, source_.data(), source_.size()), ssize_t(source_.size()));
        ::close(fd);
        // Proves the premise: if the system took this path in one call, the tests below would show
        // nothing.
        ASSERT_EQ(::open((longFolder_ + "/cart.gb").c_str(), O_RDONLY), -1);
        ASSERT_EQ(errno, ENAMETOOLONG) << "the path should be too long for one call";
        // Opened before the change of folder, and for both parameters, since TearDown goes back
        // through it in either case.
        cwd_ = ::open(".", O_RDONLY | O_DIRECTORY);
        if (!GetParam()) {
            ASSERT_EQ(::fchdir(deep_), 0);
        }
    }
    void TearDown() override {
        // Done before the removal, so that the process does not stay in a folder that is about to
        // go and later tests start where they expect.
        EXPECT_EQ(::fchdir(cwd_), 0);
        ::close(cwd_);
        ::close(deep_);
        RemoveTree(top_, FolderName);
        ::close(top_);
    }
    // By the long path, or relative to the folder that holds the cart.
    std::string PathOf(const std::string& name) const {
        return GetParam() ? longFolder_ + "/" + name : name;
    }

    int top_ = -1;
    int deep_ = -1;
    int cwd_ = -1;
    std::string longFolder_;
    Bytes source_;
};

TEST_P(LongPath, LoadsSavesAndPatches) {
    LoadValues(cart, fields, PathOf("cart.gb"));
    EXPECT_EQ(fields.Text(Field::CartName), "ROMWICK TEST");
    EXPECT_EQ(cart.FileLength, source_.size());

    fields.SetText(Field::CartName, "DEEP");
    SaveCart(cart, fields, Answer(PathOf("saved.gb")));
    ExpectPatchedCopy(ReadIn(deep_, "saved.gb"), source_);
    // Over a file that is there, and onto the cart itself.
    SaveCart(cart, fields, Answer(PathOf("saved.gb")));
    ExpectPatchedCopy(ReadIn(deep_, "saved.gb"), source_);
    // The cart on disk is overwritten here, so the comparison uses the bytes that source_ has held
    // in memory since SetUp.
    SaveCart(cart, fields, Answer(PathOf("cart.gb")));
    ExpectPatchedCopy(ReadIn(deep_, "cart.gb"), source_);

    // The title is stored before the check values because they are computed over bytes that
    // include it.
    const CartState patched =
        PatchCart(PathOf("cart.gb"), PathOf("patched.gb"), [](CartState& read) {
            StoreTitle(read.CartImage, TitleFromText("PATCHED DEEP"));
            StoreCheckValues(read);
        });
    EXPECT_EQ(TitleText(patched.CartImage), "PATCHED DEEP");
    const CartState read = ReadCart(PathOf("patched.gb"));
    EXPECT_EQ(read.CartImage, patched.CartImage);
    EXPECT_EQ(read.FileLength, source_.size());
}

INSTANTIATE_TEST_SUITE_P(Ways, LongPath, ::testing::Values(false, true), [](const auto& info) {
    return info.param ? "ByTheLongPath" : "ByARelativePath";
});

} // namespace
} // namespace cart
