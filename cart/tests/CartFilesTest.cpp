// Loading and saving through the window's fields: carts of several sizes, paths
// that can't be read, saves that ask, cancel, fail or land on their source.

#include "CartFiles.h"
#include "CartError.h"
#include "CartFilesFixture.h"
#include "CheckValues.h"
#include "TestCarts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace cart {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::FakeFields;
using testing::ReadFile;
using testing::WriteFile;

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class LoadSizes : public CartFilesTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(LoadSizes, SumsOnlyTheBytesAfterTheFirstBlock) {
    const std::string path = MakeCartFile("sized.gb", GetParam());
    const Bytes bytes = ReadFile(path);
    LoadValues(cart, fields, path);

    EXPECT_EQ(cart.RestSum, testing::RestSumOf(bytes));
    EXPECT_EQ(cart.FileLength, GetParam());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + ImageSize, cart.CartImage.begin()));
    EXPECT_EQ(fields.Text(Field::CartFileName), path);
    EXPECT_EQ(fields.Text(Field::CartName), "ROMWICK TEST");
    EXPECT_EQ(fields.Text(Field::CartType), "128");
    EXPECT_EQ(fields.Text(Field::SGBType), "3");
    // Shown as stored, although MakeCart stores wrong ones.
    EXPECT_EQ(fields.Text(Field::Complement), std::to_string(bytes[ComplementOffset]));
    EXPECT_EQ(fields.Text(Field::CheckSum), std::to_string(testing::StoredCheckSumOf(bytes)));
    // Guards the two checks above: if the stored complement happened to be right, they could not
    // tell a value read from the file from a calculated one.
    EXPECT_NE(bytes[ComplementOffset], testing::ConsoleComplement(bytes));

    // A second load of the same file must start its sum afresh. Were RestSum added to the old one,
    // it would double here.
    const auto firstFields = fields.All();
    LoadValues(cart, fields, path);
    EXPECT_EQ(fields.All(), firstFields);
    EXPECT_EQ(cart.RestSum, testing::RestSumOf(bytes));
}

// No size may be below ImageSize, because the test compares that many bytes straight from the
// file. 40000 is a length that is no power of two.
INSTANTIATE_TEST_SUITE_P(Carts, LoadSizes, ::testing::Values(32768, 40000, 65536, 1 << 20));

TEST_F(CartFilesTest, ACartWithRightValuesShowsTheSameAfterCalc) {
    Bytes bytes = testing::MakeCart(65536);
    // The complement goes in before the sum is taken, since the cart's checksum counts that byte
    // too. The sum is then stored high byte first.
    bytes[ComplementOffset] = testing::ConsoleComplement(bytes);
    const std::uint16_t sum = testing::ConsoleCheckSum(bytes);
    bytes[CheckSumOffset] = static_cast<std::uint8_t>(sum >> 8);
    bytes[CheckSumOffset + 1] = static_cast<std::uint8_t>(sum);
    WriteFile(dir.Path("right.gb"), bytes);

    LoadValues(cart, fields, dir.Path("right.gb"));
    const auto loaded = fields.All();
    CalcValues(cart, fields);
    EXPECT_EQ(fields.All(), loaded);
}

// The big cart comes first so that its image and sum are there to be left over. The short file
// must replace both: its last byte sits at HeaderOffset - 1, and everything from the header on
// must read as zero, which makes the title empty.
TEST_F(CartFilesTest, AShortFileKeepsNothingOfThePreviousCart) {
    LoadValues(cart, fields, MakeCartFile("big.gb", 65536));
    // A file that ends where the header would begin.
    WriteFile(dir.Path("short.gb"), Bytes(HeaderOffset, 0x11));
    LoadValues(cart, fields, dir.Path("short.gb"));

    EXPECT_EQ(cart.RestSum, 0);
    EXPECT_EQ(cart.FileLength, HeaderOffset);
    EXPECT_EQ(cart.CartImage[HeaderOffset - 1], 0x11);
    EXPECT_TRUE(std::all_of(cart.CartImage.begin() + HeaderOffset, cart.CartImage.end(),
                            [](auto b) { return b == 0; }));
    EXPECT_EQ(fields.Text(Field::CartName), "");

    WriteFile(dir.Path("empty.gb"), {});
    LoadValues(cart, fields, dir.Path("empty.gb"));
    EXPECT_EQ(cart.FileLength, 0);
    EXPECT_EQ(cart.CartImage, Image{});
}

// The file names hold blanks, UTF-8 letters and a leading dash, and must reach the file system
// byte for byte, for reading as for writing.
TEST_F(CartFilesTest, APathWithSpacesAndLettersLoadsAndSaves) {
    const std::string source = MakeCartFile("my cart \xC3\xA9t\xC3\xA9.gb", 40000);
    LoadValues(cart, fields, source);
    const std::string target = dir.Path("-patched \xE2\x98\x85.cgb");
    SaveCart(cart, fields, Answer(target));
    ExpectPatchedCopy(ReadFile(target), ReadFile(source));
}

struct BadPathCase {
    const char* name;
    std::string path; // below the test's folder, unless absolute
    std::string message;
};

void PrintTo(const BadPathCase& c, std::ostream* os) {
    *os << c.name;
}

class BadCartPath : public CartFilesTest, public ::testing::WithParamInterface<BadPathCase> {
  protected:
    // Runs before each case, so every bad path has its folder, FIFO or ordinary file to run into.
    // The FIFO has no writer: a plain blocking open for reading would wait on it for ever, so a
    // load that did that would hang the test instead of failing it.
    void SetUp() override {
        ASSERT_EQ(::mkdir(dir.Path("folder").c_str(), 0755), 0);
        ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0644), 0);
        MakeCartFile("previous.gb", 40000);
    }
    // The empty path is passed on as it is, since joining it to the folder would no longer test an
    // empty name. Absolute paths name devices outside the folder.
    std::string PathOf(const BadPathCase& c) {
        return c.path.empty() || c.path[0] == '/' ? c.path : dir.Path(c.path);
    }
};

TEST_P(BadCartPath, LoadFailsAndKeepsThePreviousCart) {
    LoadValues(cart, fields, dir.Path("previous.gb"));
    const CartState before = cart;
    auto shown = fields.All();

    const std::string path = PathOf(GetParam());
    EXPECT_EQ(ErrorOf([&] { LoadValues(cart, fields, path); }), GetParam().message);

    // The file name is the one field that a failed load changes: it shows the path that was tried,
    // while the image, the sum, the length and the other fields stay those of the previous cart.
    shown[Field::CartFileName] = path;
    EXPECT_EQ(fields.All(), shown);
    EXPECT_EQ(cart.CartImage, before.CartImage);
    EXPECT_EQ(cart.RestSum, before.RestSum);
    EXPECT_EQ(cart.FileLength, before.FileLength);
}

// A save takes its source from the file name field, not from the path last loaded, so a good cart
// in memory does not help when the field names a bad path. The source must fail before the
// question is put, hence the count of 0 and no out.gb.
TEST_P(BadCartPath, SaveFromItFailsBeforeAskingForADestination) {
    LoadValues(cart, fields, dir.Path("previous.gb"));
    fields.SetText(Field::CartFileName, PathOf(GetParam()));

    int asked = 0;
    EXPECT_EQ(ErrorOf([&] { SaveCart(cart, fields, Answer(dir.Path("out.gb"), &asked)); }),
              GetParam().message);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(fs::exists(dir.Path("out.gb")));
}

// A missing file and a missing folder both give ENOENT, yet their messages differ, so the text
// depends on the path as well as on the code. The 300 letters exceed the usual limit of 255 bytes
// for a name. On Linux, 21 is EISDIR and 19 is ENODEV; the FIFO and both devices must end in the
// latter, and /dev/zero would never reach an end if it were read.
INSTANTIATE_TEST_SUITE_P(
    Paths, BadCartPath,
    ::testing::Values(BadPathCase{"MissingFile", "missing.gb", "File not found"},
                      BadPathCase{"MissingFolder", "nowhere/cart.gb", "Invalid filename"},
                      BadPathCase{"Empty", "", "Invalid filename"},
                      BadPathCase{"FileAsFolder", "previous.gb/cart.gb", "Invalid filename"},
                      BadPathCase{"TrailingSlash", "previous.gb/", "Invalid filename"},
                      BadPathCase{"TooLong", std::string(300, 'x') + ".gb", "Invalid filename"},
                      BadPathCase{"Folder", "folder", "I/O error 21"},
                      BadPathCase{"Fifo", "fifo", "I/O error 19"},
                      BadPathCase{"EndlessDevice", "/dev/zero", "I/O error 19"},
                      BadPathCase{"EmptyDevice", "/dev/null", "I/O error 19"}),
    [](const auto& info) { return info.param.name; });

// The complement is 0 less the 25 header bytes it covers, less 25. A value of 168 therefore means
// that those bytes add up to 63 modulo 256, and 63 + 168 is the 231 expected as the checksum, so
// the rest adds nothing.
TEST_F(CartFilesTest, SaveWithNothingLoadedOnlyCalculates) {
    int asked = 0;
    SaveCart(cart, fields, Answer(dir.Path("out.gb"), &asked));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(fields.Text(Field::Complement), "168");
    EXPECT_EQ(fields.Text(Field::CheckSum), "231");
}

// The fields are turned into bytes before the question is put, so a text that is no number stops
// the save while the user has not yet picked a file.
TEST_F(CartFilesTest, SaveWithABadTypeTextAsksNothing) {
    LoadValues(cart, fields, MakeCartFile("cart.gb", 40000));
    fields.SetText(Field::CartType, "abc");
    int asked = 0;
    EXPECT_EQ(ErrorOf([&] { SaveCart(cart, fields, Answer(dir.Path("out.gb"), &asked)); }),
              "'abc' is not a valid integer value");
    EXPECT_EQ(asked, 0);
}

class SaveSizes : public CartFilesTest, public ::testing::WithParamInterface<std::size_t> {};

// The name and both types are changed after the load, so the saved first block must come from the
// fields and the rest from the source file. The last checks hold that the source is left alone and
// that the file name field still names it, not the new copy; a further save would therefore start
// from the source again.
TEST_P(SaveSizes, WritesTheImageThenTheSourceTail) {
    const std::string source = MakeCartFile("source.gb", GetParam());
    const Bytes original = ReadFile(source);
    LoadValues(cart, fields, source);
    fields.SetText(Field::CartName, "PATCHED");
    fields.SetText(Field::CartType, "0");
    fields.SetText(Field::SGBType, "0");
    SaveCart(cart, fields, Answer(dir.Path("saved.gb")));

    const Bytes saved = ReadFile(dir.Path("saved.gb"));
    ExpectPatchedCopy(saved, original);
    EXPECT_EQ(saved[CartTypeOffset], 0);
    EXPECT_EQ(TitleText(cart.CartImage), "PATCHED");
    EXPECT_EQ(ReadFile(source), original);
    EXPECT_EQ(fields.Text(Field::CartFileName), source);
}

INSTANTIATE_TEST_SUITE_P(Carts, SaveSizes, ::testing::Values(32768, 40000, 1 << 20));

// An empty optional is the answer of a user who cancels. The source is already open by then, so
// the way out must close it: the count of open files is taken after the load and must be the same
// after the save. The one entry in the folder is the source.
TEST_F(CartFilesTest, CancellingTheSaveWritesNothingAndClosesTheSource) {
    const std::string source = MakeCartFile("source.gb", 40000);
    LoadValues(cart, fields, source);
    const std::size_t openBefore = testing::OpenFileCount();
    SaveCart(cart, fields, [] { return std::nullopt; });
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Root()), fs::directory_iterator()), 1);
    EXPECT_EQ(testing::OpenFileCount(), openBefore);
}

TEST_F(CartFilesTest, GetCheckSumReadsNothingWhileNoCartIsLoaded) {
    // Even a file named "?" is not read: the name means that nothing is loaded.
    const fs::path before = fs::current_path();
    // The name "?" is relative, so the test moves to its own folder to give such a file a chance
    // to be found. Its 40000 bytes of 1 would add up to 40000, so a 0 shows that it was not read.
    fs::current_path(dir.Root());
    WriteFile("?", Bytes(40000, 1));
    EXPECT_EQ(GetCheckSum(fields), 0);
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow. The check above is an EXPECT, which lets this line run even when it fails.
    fs::current_path(before);
}

// The first save leaves new check values in the image. If the second counted those in, or added to
// the old sum, the files would differ.
TEST_F(CartFilesTest, SavingTwiceGivesTwoEqualFiles) {
    LoadValues(cart, fields, MakeCartFile("source.gb", 65536));
    fields.SetText(Field::CartName, "TWICE");
    SaveCart(cart, fields, Answer(dir.Path("one.gb")));
    SaveCart(cart, fields, Answer(dir.Path("two.gb")));
    EXPECT_EQ(ReadFile(dir.Path("one.gb")), ReadFile(dir.Path("two.gb")));
}

class SaveOntoSource : public CartFilesTest, public ::testing::WithParamInterface<const char*> {};

// The destination is the source itself under one of four names. The tail still has to be copied
// from the file being replaced, so a save that emptied it first would lose those bytes; the 1 MiB
// cart makes that tail long.
TEST_P(SaveOntoSource, LeavesThePatchedCartInPlace) {
    const std::string source = MakeCartFile("cart.gb", 1 << 20);
    ASSERT_EQ(::chmod(source.c_str(), 0640), 0);
    const Bytes original = ReadFile(source);
    ASSERT_EQ(::symlink("cart.gb", dir.Path("link.gb").c_str()), 0);
    ASSERT_EQ(::link(source.c_str(), dir.Path("hard.gb").c_str()), 0);
    const std::string picked = GetParam();
    const std::string answer =
        picked == "relative" ? fs::relative(source).string() : dir.Path(picked);
    // A symbolic link leads to the cart, so the result is looked for there and the link must
    // remain a link. A hard link is a name of its own: putting a new file in its place parts it
    // from cart.gb, so only the picked name is checked.
    const std::string landed = picked == "hard.gb" ? dir.Path("hard.gb") : source;

    LoadValues(cart, fields, source);
    fields.SetText(Field::CartName, "IN PLACE");
    SaveCart(cart, fields, Answer(answer));

    ExpectPatchedCopy(ReadFile(landed), original);
    EXPECT_EQ(fs::status(landed).permissions(), fs::perms(0640));
    EXPECT_TRUE(fs::is_symlink(dir.Path("link.gb")));
    // The three entries are the cart, the symbolic link and the hard link.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Root()), fs::directory_iterator()), 3)
        << "no temporary file stays behind";
}

INSTANTIATE_TEST_SUITE_P(Names, SaveOntoSource,
                         ::testing::Values("cart.gb", "relative", "link.gb", "hard.gb"));

TEST_F(CartFilesTest, AnUnwritableDestinationIsRefused) {
    const std::string source = MakeCartFile("source.gb", 40000);
    WriteFile(dir.Path("locked.gb"), Bytes(10, 1));
    ASSERT_EQ(::chmod(dir.Path("locked.gb").c_str(), 0444), 0);
    ASSERT_EQ(::chmod(source.c_str(), 0444), 0);
    const Bytes original = ReadFile(source);
    LoadValues(cart, fields, source);

    // Root may write in spite of the mode bits, so the saves run as a plain user. The switch comes
    // after the files are made and locked, and lasts to the end of the test; mode 0444 still lets
    // the final checks read them.
    testing::AsPlainUser plainUser;
    EXPECT_EQ(ErrorOf([&] { SaveCart(cart, fields, Answer(dir.Path("locked.gb"))); }),
              "File access denied");
    EXPECT_EQ(ErrorOf([&] { SaveCart(cart, fields, Answer(source)); }), "File access denied");
    EXPECT_EQ(ReadFile(dir.Path("locked.gb")), Bytes(10, 1));
    EXPECT_EQ(ReadFile(source), original);
}

TEST_F(CartFilesTest, ACartInAReadOnlyFolderLoadsButIsNotSavedThere) {
    const std::string folder = dir.Path("-read only");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string source = folder + "/cart.gb";
    WriteFile(source, testing::MakeCart(40000));
    const Bytes original = ReadFile(source);
    // The cart itself, the saver's own, may be written; the folder, where a save
    // onto it must go, not.
    ASSERT_EQ(::chmod(source.c_str(), 0666), 0);
    // Giving the cart away and setting its mode come before the folder is closed and the user is
    // switched. Mode 0555 still lets a plain user list the folder and open the cart, so the load
    // works and only the saves fail, onto the cart as well as to a new name.
    testing::GiveToPlainUser(source);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

    testing::AsPlainUser plainUser;
    LoadValues(cart, fields, source);
    EXPECT_EQ(fields.Text(Field::CartName), "ROMWICK TEST");
    EXPECT_EQ(ErrorOf([&] { SaveCart(cart, fields, Answer(source)); }), "File access denied");
    EXPECT_EQ(ErrorOf([&] { SaveCart(cart, fields, Answer(folder + "/new.gb")); }),
              "File access denied");
    EXPECT_EQ(ReadFile(source), original);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// Callers can get at the OS code as well as the message, but only through CartIoError, so the test
// catches that type and not the general CartError.
TEST(IoFailure, CarriesTheOsCode) {
    CartState cart;
    FakeFields fields;
    try {
        LoadValues(cart, fields, "/nonexistent-romwick-cart.gb");
        FAIL() << "no failure";
    } catch (const CartIoError& e) {
        EXPECT_EQ(e.Code(), ENOENT);
        EXPECT_EQ(std::string(e.what()), "File not found");
    }
}

} // namespace
} // namespace cart
