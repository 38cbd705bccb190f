// Saves whose source is not the cart as it was loaded, and saves of files too
// short for a header: the file written must bear out its own check values, and
// the cart and the report afterwards must describe that file.

#include "CartError.h"
#include "CartFiles.h"
#include "CartReport.h"
#include "CheckValues.h"
#include "FailingSecondOpen.h"
#include "TestCarts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace cart {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::FakeFields;
using testing::ReadFile;
using testing::WriteFile;

Bytes Joined(Bytes front, const Bytes& back) {
    front.insert(front.end(), back.begin(), back.end());
    return front;
}

struct Session {
    testing::TempDir dir;
    CartState cart;
    FakeFields fields;
    std::string Loaded() const { return dir.Path("loaded.gb"); }
};

// Readable texts, for the messages of a failed comparison.
std::vector<std::string> Texts(const CartReport& report) {
    std::vector<std::string> texts = {VerdictText(report.verdict)};
    for (const Finding& finding : report.findings) {
        texts.push_back(finding.text);
    }
    return texts;
}

// What the report says of the file at path, loaded afresh.
std::vector<std::string> ReportOnLoading(const std::string& path) {
    CartState cart;
    FakeFields fields;
    LoadValues(cart, fields, path);
    return Texts(CheckCart(cart));
}

// What a saved file must be for the console: a complement and checksum right
// for the bytes it has, as far as it has them.
void ExpectRightForItsBytes(const Bytes& saved) {
    if (saved.size() > ComplementOffset) {
        EXPECT_EQ(saved[ComplementOffset], testing::ConsoleComplement(saved));
    }
    const std::uint16_t sum = testing::ConsoleCheckSum(saved);
    if (saved.size() > CheckSumOffset) {
        EXPECT_EQ(saved[CheckSumOffset], sum >> 8);
    }
    if (saved.size() > CheckSumOffset + 1) {
        EXPECT_EQ(saved[CheckSumOffset + 1], sum & 0xFF);
    }
}

enum class SaveTo { NewFile, ItsSource };

struct DifferentRestCase {
    const char* name;
    // Loads a cart into the session and makes the rest differ; returns the path
    // that Filename names at the save.
    std::string (*prepare)(Session& session);
};

void PrintTo(const DifferentRestCase& c, std::ostream* os) {
    *os << c.name;
}

// A starting cart of 64 KB, loaded.
void LoadStartingCart(Session& s) {
    WriteFile(s.Loaded(), testing::MakeStartingCart(65536, 1));
    LoadValues(s.cart, s.fields, s.Loaded());
}

const DifferentRestCase DifferentRests[] = {
    {"AnotherCartNamed",
     [](Session& s) {
         LoadStartingCart(s);
         const std::string other = s.dir.Path("other.gb");
         WriteFile(other, testing::MakeStartingCart(131072, 2));
         s.fields.SetText(Field::CartFileName, other);
         return other;
     }},
    // Shorter than the image: what the image holds past its end is not saved.
    {"AShortCartNamed",
     [](Session& s) {
         LoadStartingCart(s);
         const std::string other = s.dir.Path("other.gb");
         WriteFile(other, testing::MakeStartingCart(20000, 7));
         s.fields.SetText(Field::CartFileName, other);
         return other;
     }},
    {"SourceRewritten",
     [](Session& s) {
         LoadStartingCart(s);
         WriteFile(s.Loaded(), testing::MakeStartingCart(65536, 3));
         return s.Loaded();
     }},
    {"SourceTruncated",
     [](Session& s) {
         LoadStartingCart(s);
         fs::resize_file(s.Loaded(), 40000);
         return s.Loaded();
     }},
    {"SourceGrown",
     [](Session& s) {
         LoadStartingCart(s);
         WriteFile(s.Loaded(), Joined(ReadFile(s.Loaded()), testing::MakeCart(34464, 4)));
         return s.Loaded();
     }},
    {"SourceReplacedByAShortFile",
     [](Session& s) {
         LoadStartingCart(s);
         WriteFile(s.Loaded(), testing::MakeCart(100, 5));
         return s.Loaded();
     }},
    // The window then holds the new first block with the previous cart's sum and length.
    {"SecondOpenOfTheLoadFailed",
     [](Session& s) {
         WriteFile(s.dir.Path("previous.gb"), testing::MakeStartingCart(40000, 6));
         LoadValues(s.cart, s.fields, s.dir.Path("previous.gb"));
         WriteFile(s.Loaded(), testing::MakeStartingCart(65536, 1));
         testing::FailingSecondOpen failing;
         ScopedOsFiles installed(failing);
         EXPECT_THROW(LoadValues(s.cart, s.fields, s.Loaded()), CartIoError);
         return s.Loaded();
     }},
};

class DifferentRest : public ::testing::TestWithParam<std::tuple<DifferentRestCase, SaveTo>> {};

TEST_P(DifferentRest, SavesAChecksumRightForTheBytesSaved) {
    const auto& [c, saveTo] = GetParam();
    Session s;
    const std::string source = c.prepare(s);
    const Bytes sourceBytes = ReadFile(source);
    const std::string destination = saveTo == SaveTo::NewFile ? s.dir.Path("saved.gb") : source;
    s.fields.SetText(Field::CartName, "SUMMED");

    SaveCart(s.cart, s.fields, [&] { return destination; });

    const Bytes saved = ReadFile(destination);
    ASSERT_EQ(saved.size(), sourceBytes.size());
    const std::size_t head = std::min(saved.size(), ImageSize);
    EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + head, s.cart.CartImage.begin()));
    EXPECT_TRUE(std::equal(saved.begin() + head, saved.end(), sourceBytes.begin() + head));
    ExpectRightForItsBytes(saved);

    EXPECT_EQ(s.cart.FileLength, saved.size());
    EXPECT_EQ(s.cart.RestSum, testing::RestSumOf(saved));
    EXPECT_EQ(s.fields.Text(Field::CartFileName), source);
    EXPECT_EQ(s.fields.Text(Field::CartName), "SUMMED");
    EXPECT_EQ(s.fields.Text(Field::CheckSum), std::to_string(StoredCheckSum(s.cart.CartImage)));
    if (saved.size() >= HeaderEnd) {
        EXPECT_EQ(TitleText(s.cart.CartImage), "SUMMED");
        EXPECT_EQ(s.fields.Text(Field::CheckSum), std::to_string(testing::StoredCheckSumOf(saved)));
        EXPECT_EQ(s.fields.Text(Field::Complement), std::to_string(saved[ComplementOffset]));
    }
    // The light after the save tells what a load of the saved file tells.
    EXPECT_EQ(Texts(CheckCart(s.cart)), ReportOnLoading(destination));
}

INSTANTIATE_TEST_SUITE_P(Sources, DifferentRest,
                         ::testing::Combine(::testing::ValuesIn(DifferentRests),
                                            ::testing::Values(SaveTo::NewFile, SaveTo::ItsSource)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == SaveTo::NewFile ? "ToANewFile"
                                                                                : "OntoItself");
                         });

struct ShortCase {
    const char* name;
    std::size_t size;
    // The first findings after the save; a longer file's report goes on.
    std::vector<std::string> report;
};

void PrintTo(const ShortCase& c, std::ostream* os) {
    *os << c.name;
}

class ShortSource : public ::testing::TestWithParam<std::tuple<ShortCase, SaveTo>> {};

TEST_P(ShortSource, SavesOnlyTheHeaderBytesItHasAndSaysSo) {
    const auto& [c, saveTo] = GetParam();
    Session s;
    const Bytes original =
        c.size >= HeaderEnd ? testing::MakeStartingCart(c.size) : testing::MakeCart(c.size);
    WriteFile(s.Loaded(), original);
    LoadValues(s.cart, s.fields, s.Loaded());
    EXPECT_EQ(ReportOnLoading(s.Loaded())[0], c.size < HeaderEnd
                                                  ? "Will not start on the console"
                                                  : "Starts on the console, with warnings")
        << "a loaded file, even an empty one, is a cart";
    s.fields.SetText(Field::CartName, "SHORT");
    const std::string destination = saveTo == SaveTo::NewFile ? s.dir.Path("saved.gb") : s.Loaded();

    SaveCart(s.cart, s.fields, [&] { return destination; });

    // The title where the file has room for it, and right check values where it
    // has room for those.
    Bytes expected = original;
    const std::string title = "SHORT";
    for (std::size_t i = 0; i < TitleLength && TitleOffset + i < expected.size(); ++i) {
        expected[TitleOffset + i] = i < title.size() ? static_cast<std::uint8_t>(title[i]) : 0;
    }
    if (expected.size() > ComplementOffset) {
        expected[ComplementOffset] = testing::ConsoleComplement(expected);
    }
    const std::uint16_t sum = testing::ConsoleCheckSum(expected);
    if (expected.size() > CheckSumOffset) {
        expected[CheckSumOffset] = static_cast<std::uint8_t>(sum >> 8);
    }
    if (expected.size() > CheckSumOffset + 1) {
        expected[CheckSumOffset + 1] = static_cast<std::uint8_t>(sum);
    }
    EXPECT_EQ(ReadFile(destination), expected);

    const std::vector<std::string> report = Texts(CheckCart(s.cart));
    ASSERT_GE(report.size(), c.report.size());
    EXPECT_EQ(std::vector(report.begin(), report.begin() + c.report.size()), c.report);
    EXPECT_EQ(report, ReportOnLoading(destination));
    for (const std::string& text : report) {
        EXPECT_LE(text.size(), 90u) << text;
    }
}

const ShortCase ShortSources[] = {
    {"Empty",
     0,
     {"Will not start on the console",
      "File: 0 ($0) bytes, lacks header bytes 256 ($0100) to 335 ($014F): the console stops."}},
    {"OneByte",
     1,
     {"Will not start on the console",
      "File: 1 ($1) bytes, lacks header bytes 256 ($0100) to 335 ($014F): the console stops."}},
    // Findings follow for what the file holds, the boot logo (here random) first.
    {"InsideTheHeader",
     0x140,
     {"Will not start on the console",
      "File: 320 ($140) bytes, lacks header bytes 320 ($0140) to 335 ($014F): the console "
      "stops.",
      "Boot logo: wrong at 260 ($0104): both consoles stop at start."}},
    {"AllButTheLastByte",
     HeaderEnd - 1,
     {"Will not start on the console",
      "File: 335 ($14F) bytes, lacks header byte 335 ($014F): the console stops.",
      "Boot logo: wrong at 260 ($0104): both consoles stop at start.",
      "Header complement: right, 140 ($8C)."}},
    {"TheWholeHeader",
     HeaderEnd,
     {"Starts on the console, with warnings", "Boot logo: right.",
      "Header complement: right, 33 ($21).", "Global checksum: right, 39154 ($98F2)."}},
};

INSTANTIATE_TEST_SUITE_P(Sizes, ShortSource,
                         ::testing::Combine(::testing::ValuesIn(ShortSources),
                                            ::testing::Values(SaveTo::NewFile, SaveTo::ItsSource)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == SaveTo::NewFile ? "ToANewFile"
                                                                                : "OntoItself");
                         });

// WriteCart writes the image as it stands: a checksum right for the cart as held
// is mended for another rest, one stored wrong on purpose is not.
struct AsItStandsCase {
    const char* name;
    bool storeCheckValues = false;
};

void PrintTo(const AsItStandsCase& c, std::ostream* os) {
    *os << c.name;
}

class WriteAsItStands : public ::testing::TestWithParam<AsItStandsCase> {};

TEST_P(WriteAsItStands, MendsOnlyARightChecksum) {
    Session s;
    LoadStartingCart(s);
    StoreCheckSum(s.cart.CartImage, 0x1234);
    if (GetParam().storeCheckValues) {
        StoreCheckValues(s.cart);
    }
    const Image held = s.cart.CartImage;
    const std::string other = s.dir.Path("other.gb");
    WriteFile(other, testing::MakeStartingCart(65536, 2));

    WriteCart(s.cart, other, s.dir.Path("saved.gb"));

    const Bytes saved = ReadFile(s.dir.Path("saved.gb"));
    if (GetParam().storeCheckValues) {
        ExpectRightForItsBytes(saved);
    } else {
        EXPECT_TRUE(std::equal(held.begin(), held.end(), saved.begin()));
    }
    EXPECT_EQ(Texts(CheckCart(s.cart)), ReportOnLoading(s.dir.Path("saved.gb")));
}

INSTANTIATE_TEST_SUITE_P(
    Checksums, WriteAsItStands,
    ::testing::Values(AsItStandsCase{.name = "Calculated", .storeCheckValues = true},
                      AsItStandsCase{.name = "StoredWrong", .storeCheckValues = false}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace cart
