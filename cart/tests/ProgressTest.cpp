#include "CartError.h"
#include "CartFiles.h"
#include "CartLoad.h"
#include "CartPadding.h"
#include "TestCarts.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>

namespace cart {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

// Large enough for many blocks, made quickly: a cart whose tail is a hole.
constexpr std::uint64_t LargeLength = 64u << 20;
// A cart a byte longer than 4 MiB, whose pad to the next ROM size, 8 MiB, is
// most of its save.
constexpr std::uint64_t ShortOfItsSize = (4u << 20) + 1;
constexpr std::uint64_t PaddedLength = 8u << 20;

struct Call {
    std::uint64_t done;
    std::uint64_t total;
    bool cancellable;
};

class ProgressTest : public ::testing::Test {
  protected:
    std::string MakeLargeCart(const std::string& name, std::uint64_t length = LargeLength) {
        const std::string path = dir.Path(name);
        testing::WriteFile(path, testing::MakeCart(ImageSize, 2));
        fs::resize_file(path, length);
        return path;
    }
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.Root())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    // Records each call, and stops the work half-way when cancelAt is reached.
    Progress Recorder(std::uint64_t cancelAt = LargeLength + 1) {
        return [this, cancelAt](std::uint64_t done, std::uint64_t total, bool cancellable) {
            calls.push_back({done, total, cancellable});
            if (done >= cancelAt) {
                throw CartCancelled();
            }
        };
    }
    // Every call of one pass over the file, counting up to its length.
    void ExpectCountedUpToTheLength(bool cancellable, std::uint64_t length = LargeLength) {
        ASSERT_GT(calls.size(), 100u);
        std::uint64_t before = 0;
        for (const Call& call : calls) {
            EXPECT_EQ(call.total, length);
            EXPECT_GE(call.done, before);
            EXPECT_EQ(call.cancellable, cancellable);
            before = call.done;
        }
        EXPECT_EQ(calls.back().done, length);
    }

    testing::TempDir dir;
    CartState cart;
    testing::FakeFields fields;
    std::vector<Call> calls;
};

TEST_F(ProgressTest, ALoadCountsUpToTheFileLength) {
    const std::string large = MakeLargeCart("large.gb");
    LoadValues(cart, fields, large, Recorder());
    ExpectCountedUpToTheLength(true);
    EXPECT_EQ(cart.FileLength, LargeLength);
}

TEST_F(ProgressTest, AReadCountsUpToTheFileLengthAndCanBeStopped) {
    const std::string large = MakeLargeCart("large.gb");
    EXPECT_EQ(ReadCart(large, Recorder()).FileLength, LargeLength);
    ExpectCountedUpToTheLength(true);

    calls.clear();
    // Compared after the throw, to show that the stopped read closed its file.
    const std::size_t open = testing::OpenFileCount();
    EXPECT_THROW(ReadCart(large, Recorder(LargeLength / 2)), CartCancelled);
    EXPECT_LT(calls.back().done, LargeLength);
    EXPECT_EQ(testing::OpenFileCount(), open);
}

TEST_F(ProgressTest, ACancelledLoadKeepsThePreviousCart) {
    const std::string previous = dir.Path("previous.gb");
    testing::WriteFile(previous, testing::MakeCart(40000, 1));
    LoadValues(cart, fields, previous);
    // A copy of the whole state, as the load below works on cart itself and must leave it alone
    // until it has succeeded.
    const CartState before = cart;
    const auto fieldsBefore = fields.All();
    const std::size_t open = testing::OpenFileCount();

    EXPECT_THROW(LoadValues(cart, fields, MakeLargeCart("large.gb"), Recorder(LargeLength / 2)),
                 CartCancelled);
    EXPECT_EQ(cart.CartImage, before.CartImage);
    EXPECT_EQ(cart.RestSum, before.RestSum);
    EXPECT_EQ(cart.FileLength, before.FileLength);
    EXPECT_EQ(fields.All(), fieldsBefore);
    EXPECT_EQ(testing::OpenFileCount(), open);
}

TEST_F(ProgressTest, ACancelledLoadKeepsAPlannedPad) {
    const std::string previous = dir.Path("previous.gb");
    testing::WriteFile(previous, testing::MakeCart(40000, 1));
    LoadValues(cart, fields, previous);
    PadToROMSize(cart);
    const CartState before = cart;

    EXPECT_THROW(LoadValues(cart, fields, MakeLargeCart("large.gb"), Recorder(LargeLength / 2)),
                 CartCancelled);
    EXPECT_EQ(cart.Pad, before.Pad);
    EXPECT_EQ(cart.CartImage, before.CartImage);
    EXPECT_EQ(cart.RestSum, before.RestSum);
    EXPECT_EQ(cart.FileLength, before.FileLength);
}

enum class Destination { NewFile, OtherCart, OntoTheSource };

class SaveProgress : public ProgressTest, public ::testing::WithParamInterface<Destination> {
  protected:
    std::string Prepare(std::uint64_t length = LargeLength) {
        const std::string source = MakeLargeCart("large.gb", length);
        LoadValues(cart, fields, source);
        fields.SetText(Field::CartName, "PROGRESS");
        switch (GetParam()) {
        case Destination::NewFile:
            return dir.Path("saved.gb");
        case Destination::OtherCart:
            testing::WriteFile(dir.Path("other.gb"), testing::MakeCart(40000, 3));
            return dir.Path("other.gb");
        case Destination::OntoTheSource:
            return source;
        }
        return "";
    }
};

TEST_P(SaveProgress, CountsUpToTheSourcesLength) {
    const std::string destination = Prepare();
    SaveCart(
        cart, fields, [&] { return destination; }, Recorder());
    ExpectCountedUpToTheLength(true);
    EXPECT_EQ(fs::file_size(destination), LargeLength);
}

TEST_P(SaveProgress, CancelledLeavesTheDestinationAsItWasAndNoTemporaryFile) {
    const std::string destination = Prepare();
    // Taken after Prepare, so it includes the carts made there. For a new file the destination is
    // not in it, and the equal sets at the end show that the stopped save did not create it.
    const std::set<std::string> names = Names();
    // Filled only for the other cart of 40000 bytes. A new file has nothing to read yet, and the
    // source, at its full length, is compared through sourceBefore.
    const Bytes before = fs::exists(destination) && fs::file_size(destination) < LargeLength
                             ? testing::ReadFile(destination)
                             : Bytes();
    const Bytes sourceBefore = testing::ReadFile(dir.Path("large.gb"));
    const std::size_t open = testing::OpenFileCount();

    EXPECT_THROW(SaveCart(
                     cart, fields, [&] { return destination; }, Recorder(LargeLength / 2)),
                 CartCancelled);
    EXPECT_EQ(Names(), names);
    EXPECT_EQ(testing::ReadFile(dir.Path("large.gb")), sourceBefore);
    if (!before.empty()) {
        EXPECT_EQ(testing::ReadFile(destination), before);
    }
    EXPECT_EQ(testing::OpenFileCount(), open);
}

std::string DestinationName(const ::testing::TestParamInfo<Destination>& info) {
    switch (info.param) {
    case Destination::NewFile:
        return "NewFile";
    case Destination::OtherCart:
        return "OtherCart";
    case Destination::OntoTheSource:
        return "OntoTheSource";
    }
    return "";
}

INSTANTIATE_TEST_SUITE_P(Destinations, SaveProgress,
                         ::testing::Values(Destination::NewFile, Destination::OtherCart,
                                           Destination::OntoTheSource),
                         DestinationName);

// A save that pads: its progress counts the padding, and a Cancel in the
// padding is a Cancel of the save.
class PaddedSaveProgress : public SaveProgress {
  protected:
    std::string PreparePadded() {
        const std::string destination = Prepare(ShortOfItsSize);
        PadToROMSize(cart);
        return destination;
    }
};

TEST_P(PaddedSaveProgress, CountsUpToThePaddedLength) {
    const std::string destination = PreparePadded();
    SaveCart(
        cart, fields, [&] { return destination; }, Recorder());
    ExpectCountedUpToTheLength(true, PaddedLength);
    EXPECT_EQ(fs::file_size(destination), PaddedLength);
}

TEST_P(PaddedSaveProgress, CancelledInThePaddingLeavesTheDestinationAsItWasAndNoTemporaryFile) {
    const std::string destination = PreparePadded();
    const std::set<std::string> names = Names();
    const Bytes before = fs::exists(destination) ? testing::ReadFile(destination) : Bytes();
    const std::size_t open = testing::OpenFileCount();

    EXPECT_THROW(SaveCart(
                     cart, fields, [&] { return destination; }, Recorder(PaddedLength * 3 / 4)),
                 CartCancelled);
    EXPECT_GT(calls.back().done, ShortOfItsSize) << "stopped before the padding";
    EXPECT_EQ(Names(), names);
    if (!before.empty()) {
        EXPECT_EQ(testing::ReadFile(destination), before);
    }
    EXPECT_EQ(testing::OpenFileCount(), open);
    // The pad is still planned, for a save that is not stopped.
    EXPECT_EQ(cart.FileLength, PaddedLength);
    EXPECT_TRUE(cart.Pad);
}

INSTANTIATE_TEST_SUITE_P(Destinations, PaddedSaveProgress,
                         ::testing::Values(Destination::NewFile, Destination::OtherCart,
                                           Destination::OntoTheSource),
                         DestinationName);

// A file with a second name is written in place, which a stop would leave half done.
TEST_F(ProgressTest, ASaveWrittenInPlaceIsNeverCancellable) {
    const std::string source = MakeLargeCart("large.gb");
    LoadValues(cart, fields, source);
    testing::WriteFile(dir.Path("linked.gb"), testing::MakeCart(40000, 3));
    // A hard link: both names lead to one file. Putting a new file in place of linked.gb would
    // leave the second name with the old contents, so the bytes have to be written into the file
    // that is there.
    ASSERT_EQ(::link(dir.Path("linked.gb").c_str(), dir.Path("second name.gb").c_str()), 0);
    SaveCart(
        cart, fields, [&] { return dir.Path("linked.gb"); }, Recorder());
    ExpectCountedUpToTheLength(false);
}

TEST_F(ProgressTest, APaddedSaveWrittenInPlaceIsNeverCancellable) {
    LoadValues(cart, fields, MakeLargeCart("short.gb", ShortOfItsSize));
    PadToROMSize(cart);
    testing::WriteFile(dir.Path("linked.gb"), testing::MakeCart(40000, 3));
    ASSERT_EQ(::link(dir.Path("linked.gb").c_str(), dir.Path("second name.gb").c_str()), 0);
    SaveCart(
        cart, fields, [&] { return dir.Path("linked.gb"); }, Recorder());
    ExpectCountedUpToTheLength(false, PaddedLength);
    EXPECT_EQ(fs::file_size(dir.Path("second name.gb")), PaddedLength);
}

} // namespace
} // namespace cart
