// Saves whose source is not the cart as it was loaded, and saves of files too
// short for a header: the file written must bear out its own check values, and
// the cart and the report afterwards must describe that file.

#include "CartError.h"
#include "CartFiles.h"
#include "CartMends.h"
#include "CartPadding.h"
#include "CartReport.h"
#include "CheckValues.h"
#include "FailingSecondOpen.h"
#include "TestCarts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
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

// A pad planned on a loaded cart, then saved by each entry to each kind of
// destination. The source may change between the plan and the save: the file
// written is the source as it is then, with the cart held as its first block,
// and the fill after it up to the pad's end; a pad never shortens it.
struct PadCase {
    const char* name;
    std::size_t loaded;
    std::size_t padded; // the next ROM size, which the plan pads to
    std::uint8_t code;  // that size's code
    std::uint8_t fill = DefaultPadFill;
    // The source's length at the save, where it changed after the plan:
    // grown by other bytes, or cut short.
    std::optional<std::size_t> atSave{};
    // Where the loaded cart's ROM size code says more than its length: the
    // plan is the report's mend that pads it to that size, with $FF. Else the
    // pad to the next ROM size that holds it.
    bool shorterThanItsCode = false;
};

void PrintTo(const PadCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr std::size_t KiB = 1024;
constexpr std::size_t MiB = 1024 * KiB;

const PadCase PadCases[] = {
    {"From32KiBTo64KiB", 32 * KiB, 64 * KiB, 0x01, DefaultPadFill, {}, true},
    {"FromAByteOver32KiBTo64KiB", 32 * KiB + 1, 64 * KiB, 0x01},
    {"FromAByteOver1MiBTo2MiB", 1 * MiB + 1, 2 * MiB, 0x06},
    {"InsideTheImage", 20000, 32 * KiB, 0x00},
    // Nothing is written past its end.
    {"AlreadyAtItsSize", 64 * KiB, 64 * KiB, 0x01},
    {"WithZeros", 40000, 64 * KiB, 0x01, 0x00},
    {"SourceGrownWithinThePad", 40000, 64 * KiB, 0x01, DefaultPadFill, 50000},
    {"SourceGrownPastThePad", 40000, 64 * KiB, 0x01, DefaultPadFill, 70000},
    {"SourceShrunk", 50000, 64 * KiB, 0x01, DefaultPadFill, 36000},
    {"SourceShrunkIntoTheImage", 40000, 64 * KiB, 0x01, DefaultPadFill, 20000},
};

enum class PadEntry { Window, Write, Patch };
enum class PadTo { NewFile, ItsSource, StandardOutput };

class PaddedSave : public ::testing::TestWithParam<std::tuple<PadCase, PadEntry, PadTo>> {};

TEST_P(PaddedSave, WritesTheFillAndAChecksumRightForTheBytesSaved) {
    const auto& [c, entry, to] = GetParam();
    Session s;
    Bytes loaded = testing::MakeStartingCart(c.loaded);
    if (c.shorterThanItsCode) {
        loaded[ROMSizeOffset] = c.code;
        testing::StoreConsoleValues(loaded);
    }
    WriteFile(s.Loaded(), loaded);
    const auto plan = [&](CartState& cart) {
        if (!c.shorterThanItsCode) {
            PadToROMSize(cart, c.fill);
            StoreCheckValues(cart);
            return;
        }
        for (const Finding& finding : CheckCart(cart).findings) {
            for (const Mend& mend : finding.mends) {
                if (mend.kind == MendKind::PadFile) {
                    ApplyMend(cart, mend);
                    return;
                }
            }
        }
        ADD_FAILURE() << "no finding offers a pad";
    };
    if (entry != PadEntry::Patch) {
        LoadValues(s.cart, s.fields, s.Loaded());
        plan(s.cart);
        EXPECT_EQ(s.cart.FileLength, c.padded);
    }
    if (c.atSave > c.loaded) {
        WriteFile(s.Loaded(), Joined(loaded, testing::MakeCart(*c.atSave - c.loaded, 4)));
    } else if (c.atSave) {
        fs::resize_file(s.Loaded(), *c.atSave);
    }
    const Bytes atSave = ReadFile(s.Loaded());

    // The bytes due, from the cart format: the source with the fill after it,
    // the loaded first block padded in its place, the new code and the console's
    // check values for all of it.
    Bytes expected = atSave;
    if (expected.size() < c.padded) {
        expected.resize(c.padded, c.fill);
    }
    Bytes firstBlock = loaded;
    firstBlock.resize(std::max(firstBlock.size(), ImageSize), c.fill);
    std::copy_n(firstBlock.begin(), std::min(expected.size(), ImageSize), expected.begin());
    expected[ROMSizeOffset] = c.code;
    testing::StoreConsoleValues(expected);

    std::string destination = to == PadTo::NewFile ? s.dir.Path("saved.gb") : s.Loaded();
    std::optional<testing::OutputTo> output;
    if (to == PadTo::StandardOutput) {
        WriteFile(s.dir.Path("output.gb"), {});
        output.emplace(s.dir.Path("output.gb"));
        destination = "-";
    }
    CartState saved;
    switch (entry) {
    case PadEntry::Window:
        SaveCart(s.cart, s.fields, [&] { return destination; });
        saved = s.cart;
        EXPECT_EQ(s.fields.Text(Field::CheckSum),
                  std::to_string(testing::StoredCheckSumOf(expected)));
        break;
    case PadEntry::Write:
        WriteCart(s.cart, s.Loaded(), destination);
        saved = s.cart;
        break;
    case PadEntry::Patch:
        saved = PatchCart(s.Loaded(), destination, plan);
        break;
    }
    output.reset();
    const std::string written = to == PadTo::StandardOutput ? s.dir.Path("output.gb") : destination;

    EXPECT_EQ(ReadFile(written), expected);
    EXPECT_EQ(saved.FileLength, expected.size());
    EXPECT_EQ(saved.RestSum, testing::RestSumOf(expected));
    // Once the source holds it, the pad is done; else the source is still
    // short, and the next save from it pads it again.
    EXPECT_EQ(saved.Pad.has_value(), to != PadTo::ItsSource && c.loaded < c.padded);
    EXPECT_EQ(Texts(CheckCart(saved)), ReportOnLoading(written));
}

// The cart held is saved as the same bytes wherever it goes: a save to another
// file leaves the source short, and the next save pads it again.
TEST(PaddedSave, EachCopyIsPaddedAlike) {
    Session s;
    WriteFile(s.Loaded(), testing::MakeStartingCart(40000));
    LoadValues(s.cart, s.fields, s.Loaded());
    PadToROMSize(s.cart);
    const std::vector<std::string> copies = {s.dir.Path("first.gb"), "-", s.dir.Path("third.gb"),
                                             s.Loaded(), s.dir.Path("fifth.gb")};
    WriteFile(s.dir.Path("output.gb"), {});
    for (const std::string& copy : copies) {
        std::optional<testing::OutputTo> output;
        if (copy == "-") {
            output.emplace(s.dir.Path("output.gb"));
        }
        SaveCart(s.cart, s.fields, [&] { return copy; });
    }
    const Bytes first = ReadFile(copies[0]);
    EXPECT_EQ(first.size(), 65536u);
    EXPECT_EQ(ReadFile(s.dir.Path("output.gb")), first);
    for (const std::string& copy : {copies[2], copies[3], copies[4]}) {
        EXPECT_EQ(ReadFile(copy), first) << copy;
    }
    EXPECT_FALSE(s.cart.Pad) << "the source is padded";
}

// A pad is planned for the cart held: another cart loaded has none.
TEST(PaddedSave, ALoadDropsAPlannedPad) {
    Session s;
    WriteFile(s.dir.Path("padded.gb"), testing::MakeStartingCart(40000, 1));
    WriteFile(s.Loaded(), testing::MakeStartingCart(40000, 2));
    LoadValues(s.cart, s.fields, s.dir.Path("padded.gb"));
    PadToROMSize(s.cart);
    LoadValues(s.cart, s.fields, s.Loaded());
    EXPECT_FALSE(s.cart.Pad);
    EXPECT_EQ(s.cart.FileLength, 40000u);
    SaveCart(s.cart, s.fields, [&] { return s.dir.Path("saved.gb"); });
    EXPECT_EQ(ReadFile(s.dir.Path("saved.gb")), ReadFile(s.Loaded()));
}

std::string
PaddedSaveName(const ::testing::TestParamInfo<std::tuple<PadCase, PadEntry, PadTo>>& info) {
    static const char* const entries[] = {"SaveCart", "WriteCart", "PatchCart"};
    static const char* const destinations[] = {"ToANewFile", "OntoItself", "ToStandardOutput"};
    return std::string(std::get<0>(info.param).name) +
           entries[static_cast<int>(std::get<1>(info.param))] +
           destinations[static_cast<int>(std::get<2>(info.param))];
}

// Every case by every entry to every destination, but for a patch of a source
// that changes after the plan: a patch plans and saves in one go.
std::vector<std::tuple<PadCase, PadEntry, PadTo>> PaddedSaves() {
    std::vector<std::tuple<PadCase, PadEntry, PadTo>> saves;
    for (const PadCase& c : PadCases) {
        for (const PadEntry entry : {PadEntry::Window, PadEntry::Write, PadEntry::Patch}) {
            if (entry == PadEntry::Patch && c.atSave) {
                continue;
            }
            for (const PadTo to : {PadTo::NewFile, PadTo::ItsSource, PadTo::StandardOutput}) {
                saves.emplace_back(c, entry, to);
            }
        }
    }
    return saves;
}

INSTANTIATE_TEST_SUITE_P(Pads, PaddedSave, ::testing::ValuesIn(PaddedSaves()), PaddedSaveName);

} // namespace
} // namespace cart
