// A cart with a short title and a manufacturer code, loaded, calculated, saved
// and checked: the code kept under the titles that leave it room, and told of
// where a longer one takes its bytes.

#include "CartFilesFixture.h"
#include "CartLoad.h"
#include "CartReport.h"
#include "CheckValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace cart {
namespace {

using namespace std::string_literals;
using testing::Bytes;

const std::string CodeGone = "Title: runs into manufacturer code AZLE: the code is gone.";

// Takes all the title's bytes, zeros included, as a range does not stop at a zero. The expected
// strings carry the s suffix for the same reason: a plain literal would be cut at its first zero.
std::string StoredTitle(const Bytes& bytes) {
    return std::string(bytes.begin() + TitleOffset, bytes.begin() + TitleOffset + TitleLength);
}

std::string StoredTitle(const Image& image) {
    return StoredTitle(Bytes(image.begin(), image.end()));
}

// The report's title finding, if it has one.
std::optional<Finding> TitleFindingOf(const CartState& cart) {
    const CartReport report = CheckCart(cart);
    const auto found = std::find_if(report.findings.begin(), report.findings.end(),
                                    [](const Finding& f) { return f.text.starts_with("Title:"); });
    // The finding is copied out, since the report it lies in ends with this function.
    return found == report.findings.end() ? std::nullopt : std::optional(*found);
}

// Each test starts with the code cart on disk and loaded. The bytes in original stay as they were
// made, even when a test saves onto source.
class TitleAndCode : public CartFilesTest {
  protected:
    void SetUp() override {
        source = dir.Path("source.gbc");
        original = testing::MakeCodeCart(65536);
        testing::WriteFile(source, original);
        LoadValues(cart, fields, source);
    }

    std::string source;
    Bytes original;
};

TEST_F(TitleAndCode, LoadCalcAndSaveKeepBothByteForByte) {
    EXPECT_EQ(fields.Text(Field::CartName), "ZELDA");
    // Writes the title field back into the image with nothing typed, so any byte that changes is
    // damage done by the round trip itself. The comparison runs over the image's length, the start
    // of the longer file.
    CalcValues(cart, fields);
    EXPECT_TRUE(std::equal(cart.CartImage.begin(), cart.CartImage.end(), original.begin()));

    const std::string saved = dir.Path("saved.gbc");
    SaveCart(cart, fields, Answer(saved));
    EXPECT_EQ(testing::ReadFile(saved), original);
    SaveCart(cart, fields, Answer(source));
    EXPECT_EQ(testing::ReadFile(source), original);
    EXPECT_FALSE(TitleFindingOf(cart).has_value());
}

// Of the 15 title bytes the code has the last four, which leaves 11 for the title. With 13
// letters, L and M fall on the first two bytes of the code, and the other two become zeros instead
// of staying behind as a stray "LE".
TEST_F(TitleAndCode, ALongerTitleTakesTheCodesBytesAndTheReportSaysSo) {
    fields.SetText(Field::CartName, "ABCDEFGHIJKLM");
    const std::string saved = dir.Path("saved.gbc");
    SaveCart(cart, fields, Answer(saved));

    const Bytes bytes = testing::ReadFile(saved);
    EXPECT_EQ(StoredTitle(bytes), "ABCDEFGHIJKLM\0\0"s);
    ExpectPatchedCopy(bytes, original);
    const std::optional<Finding> finding = TitleFindingOf(cart);
    ASSERT_TRUE(finding.has_value());
    EXPECT_EQ(finding->text, CodeGone);
    EXPECT_EQ(finding->severity, Severity::Note);
    // The lost code is only a note, so it does not change the verdict on whether the cart starts.
    EXPECT_EQ(CheckCart(cart).verdict, Verdict::Starts);

    // The saved file alone has no code to tell of.
    CartState reloaded;
    testing::FakeFields reloadedFields;
    LoadValues(reloaded, reloadedFields, saved);
    EXPECT_EQ(reloadedFields.Text(Field::CartName), "ABCDEFGHIJKLM");
    EXPECT_FALSE(TitleFindingOf(reloaded).has_value());
}

TEST_F(TitleAndCode, AShortTitleTypedAfterALongOneGivesTheCodeBack) {
    // The steps run in order on one cart, each typed over the result of the last. The first fills
    // all 15 bytes, so the code in the second cannot come from the image and must have been kept
    // apart from it. Steps three and four stand on either side of the limit: 12 letters drop the
    // code, while 11 letters and the 4 of the code fill the 15 exactly.
    const struct {
        std::string typed;
        std::string stored;
        bool codeGone;
    } steps[] = {
        {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO", true},
        {"LINK", "LINK\0\0\0\0\0\0\0AZLE"s, false},
        {"ABCDEFGHIJKL", "ABCDEFGHIJKL\0\0\0"s, true},
        {"ABCDEFGHIJK", "ABCDEFGHIJKAZLE", false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.typed);
        fields.SetText(Field::CartName, step.typed);
        CalcValues(cart, fields);
        EXPECT_EQ(StoredTitle(cart.CartImage), step.stored);
        EXPECT_EQ(TitleFindingOf(cart).has_value(), step.codeGone);
    }
}

// A code set or cleared by the user is the one that a Calc keeps after the title.
TEST_F(TitleAndCode, ACodeStoredIsTheOneACalcKeeps) {
    const struct {
        std::string code;
        std::string title; // the 15 bytes after the Calc
    } rows[] = {
        {"B4XE", "ZELDA\0\0\0\0\0\0B4XE"s},
        {"\0\0\0\0"s, "ZELDA\0\0\0\0\0\0\0\0\0\0"s},
    };
    for (const auto& row : rows) {
        StoreCartField(cart, HeaderField::ManufacturerCode,
                       Bytes(row.code.begin(), row.code.end()));
        CalcValues(cart, fields);
        EXPECT_EQ(StoredTitle(cart.CartImage), row.title);
        EXPECT_FALSE(TitleFindingOf(cart).has_value());
    }
}

// The long title comes first, so that at the second load the code is gone from the image but still
// remembered. If the load did not clear LoadedCode, LINK would be followed by AZLE in a cart that
// had no code.
TEST_F(TitleAndCode, ALoadOfACartWithoutCodeForgetsIt) {
    fields.SetText(Field::CartName, "ABCDEFGHIJKLM");
    CalcValues(cart, fields);
    const std::string other = MakeCartFile("other.gb", 32768);
    LoadValues(cart, fields, other);
    EXPECT_EQ(cart.LoadedCode, std::nullopt);
    fields.SetText(Field::CartName, "LINK");
    CalcValues(cart, fields);
    EXPECT_EQ(StoredTitle(cart.CartImage), "LINK\0\0\0\0\0\0\0\0\0\0\0"s);
    EXPECT_FALSE(TitleFindingOf(cart).has_value());
}

// As the command line patches a cart: read in one pass, the title stored over it.
TEST(TitleAndCodeRead, ATitleStoredOnTheReadCartKeepsOrTakesTheCode) {
    const testing::TempDir dir;
    testing::WriteFile(dir.Path("cart.gbc"), testing::MakeCodeCart(32768));
    const struct {
        std::string typed;
        std::string stored;
        bool codeGone;
    } cases[] = {
        {"LINK", "LINK\0\0\0\0\0\0\0AZLE"s, false},
        {"ABCDEFGHIJKLM", "ABCDEFGHIJKLM\0\0"s, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Read afresh for each case, so that the title stored by one does not reach the next.
        CartState cart = ReadCart(dir.Path("cart.gbc"));
        EXPECT_EQ(TitleText(cart.CartImage), "ZELDA");
        EXPECT_FALSE(TitleFindingOf(cart).has_value());
        StoreTitle(cart.CartImage, TitleFromText(c.typed));
        // Has to follow the title, whose bytes count in the check values.
        StoreCheckValues(cart);
        EXPECT_EQ(StoredTitle(cart.CartImage), c.stored);
        EXPECT_EQ(TitleFindingOf(cart).has_value(), c.codeGone);
    }
}

TEST(ManufacturerCodeRoom, IsWhereTheCartHoldsACodeOrTheTitleLeavesItsBytesZero) {
    const struct {
        const char* name;
        std::string title; // the 15 bytes at 0x134
        bool room;
    } rows[] = {
        {"code", "ZELDA\0\0\0\0\0\0AZLE"s, true},
        {"short title", "ZELDA\0\0\0\0\0\0\0\0\0\0"s, true},
        {"fifteen letters", "ABCDEFGHIJKLMNO", false},
        {"eleven letters", "ABCDEFGHIJK\0\0\0\0"s, false},
        {"lower-case code", "ZELDA\0\0\0\0\0\0azle"s, false},
    };
    for (const auto& row : rows) {
        Image image{};
        std::copy(row.title.begin(), row.title.end(), image.begin() + TitleOffset);
        EXPECT_EQ(HasRoomForManufacturerCode(image), row.room) << row.name;
    }
}

} // namespace
} // namespace cart
