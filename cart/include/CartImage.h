#pragma once

// The cart's image: the header's offsets and lengths, its fields' writes, and
// the field texts' conversions.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cart {

// Romwick keeps the first two 16 KB banks of a cart in memory; everything after
// them is represented only by its byte sum.
inline constexpr std::size_t ImageSize = 32768;
using Image = std::array<std::uint8_t, ImageSize>;

// The cart header inside the first bank, from the entry point to HeaderEnd.
inline constexpr std::size_t HeaderOffset = 0x100;
// The boot logo, which the console compares against its own before it starts a cart.
inline constexpr std::size_t LogoOffset = 0x104;
inline constexpr std::size_t LogoLength = 48;
inline constexpr std::size_t TitleOffset = 0x134;
inline constexpr std::size_t TitleLength = 15;
// Newer carts end the title sooner and keep a manufacturer code in its last bytes.
inline constexpr std::size_t ManufacturerCodeOffset = 0x13F;
inline constexpr std::size_t ManufacturerCodeLength = 4;
inline constexpr std::size_t ShortTitleLength = ManufacturerCodeOffset - TitleOffset;
inline constexpr std::size_t CartTypeOffset = 0x143;
// Two letters that name the publisher, read only where the old licensee is $33.
inline constexpr std::size_t NewLicenseeOffset = 0x144;
inline constexpr std::size_t NewLicenseeLength = 2;
inline constexpr std::size_t SGBTypeOffset = 0x146;
// The cart's hardware: ROM only, or which bank controller with what beside it.
inline constexpr std::size_t MapperOffset = 0x147;
// Codes for the sizes of the cart's ROM and of its RAM.
inline constexpr std::size_t ROMSizeOffset = 0x148;
inline constexpr std::size_t RAMSizeOffset = 0x149;
// Japan or elsewhere.
inline constexpr std::size_t DestinationOffset = 0x14A;
// Beside the SGB type, the Super Game Boy looks for one value here.
inline constexpr std::size_t OldLicenseeOffset = 0x14B;
inline constexpr std::size_t VersionOffset = 0x14C;
// The complement covers TitleOffset up to, but not including, itself.
inline constexpr std::size_t ComplementOffset = 0x14D;
// Global checksum, big-endian: high byte first.
inline constexpr std::size_t CheckSumOffset = 0x14E;
inline constexpr std::size_t CheckSumLength = 2;
// Just past the header: a shorter file can't carry all of it.
inline constexpr std::size_t HeaderEnd = CheckSumOffset + CheckSumLength;

using TitleBytes = std::array<std::uint8_t, TitleLength>;
using ManufacturerCodeBytes = std::array<std::uint8_t, ManufacturerCodeLength>;

// The header's fields, each a row of name, offset and length in CartImage.cpp:
// every read of a header field goes through FieldBytes, every write through
// StoreField, and a field named anew is a row more.
enum class HeaderField {
    Logo,
    Title,
    ManufacturerCode,
    CartType,
    NewLicensee,
    SGBType,
    Mapper,
    ROMSize,
    RAMSize,
    Destination,
    OldLicensee,
    Version,
    Complement,
    CheckSum,
};

// "RAM size", "boot logo": the field's name in the middle of a sentence.
std::string_view FieldName(HeaderField field);
// Where the field stands in the cart, and how many bytes it holds.
std::size_t FieldOffset(HeaderField field);
std::size_t FieldLength(HeaderField field);
// The field's bytes in the image.
std::span<const std::uint8_t> FieldBytes(const Image& image, HeaderField field);
// The same for a field of one byte.
std::uint8_t FieldByte(const Image& image, HeaderField field);

// Writes bytes, exactly as many as the field holds, into the field.
void StoreField(Image& image, HeaderField field, std::span<const std::uint8_t> bytes);
// The same for a field of one byte.
void StoreField(Image& image, HeaderField field, std::uint8_t byte);

// Padding that the next save writes: the file, loaded FromLength bytes long,
// has Fill bytes after its end up to the cart's FileLength.
struct PendingPad {
    std::uint64_t FromLength = 0;
    std::uint8_t Fill = 0xFF;
    bool operator==(const PendingPad&) const = default;
};

// The one cart the program holds: its first block, the sum of the rest and the
// length of the whole file (0 while nothing is loaded). After a save, they
// describe the file as saved; while a pad is pending, the file as it will be
// saved, padding included.
struct CartState {
    Image CartImage{};
    std::uint16_t RestSum = 0;
    std::uint64_t FileLength = 0;
    // Whether a file's first block is in the image, also that of an empty file.
    bool CartLoaded = false;
    // The manufacturer code of the cart as loaded or as last set through
    // StoreCartField, if it has one, kept through saves until the next load: a
    // title that leaves it room is written with it, and the report tells of
    // one written over it.
    std::optional<ManufacturerCodeBytes> LoadedCode;
    // Written by every save, and cleared by one onto the file it pads, which
    // then holds the padding, and by the next load.
    std::optional<PendingPad> Pad;
};

// Writes a field into the cart held, as StoreField does; a manufacturer code
// written becomes the one that a later title leaves room for (none where it
// was cleared).
void StoreCartField(CartState& cart, HeaderField field, std::span<const std::uint8_t> bytes);

// The manufacturer code after the title, where the cart holds one.
std::optional<ManufacturerCodeBytes> HeldManufacturerCode(const Image& image);
// Whether a manufacturer code can be written without taking the title's
// bytes: the cart holds one, or the title leaves its bytes, and the one
// before them, zero.
bool HasRoomForManufacturerCode(const Image& image);
// A character that a manufacturer code is made of: a capital or a digit.
bool IsManufacturerCodeCharacter(std::uint8_t byte);
// A character that a code of letters may hold (the new licensee, a code given
// by the user): printable ASCII.
bool IsLetterCodeCharacter(std::uint8_t byte);

// Texts are UTF-8; title bytes map one to one onto the characters U+0001..U+00FF.

// The title as text, zero bytes left out wherever they stand; on a cart that
// holds a manufacturer code, the short title before it.
std::string TitleText(const Image& image);
// The bytes of a title text, zero-filled; fails for a character without a byte
// or a text longer than the title.
TitleBytes TitleFromText(const std::string& text);
// Writes the title; with a code, a title that leaves the code's bytes zero has
// the code written after it, and a longer one takes those bytes, as typed.
void StoreTitle(Image& image, const TitleBytes& title,
                const std::optional<ManufacturerCodeBytes>& code);
// The same, with the code that the image holds.
void StoreTitle(Image& image, const TitleBytes& title);
// The code's four characters, a byte each as in the title.
std::string ManufacturerCodeText(const ManufacturerCodeBytes& code);
// A field's bytes as characters, a byte each as in the title, zero bytes kept:
// the new licensee's two.
std::string FieldLetters(const Image& image, HeaderField field);

std::string DecimalText(unsigned value);

// Reads "[blanks][+|-]digits" (signed 32-bit) or "[blanks]$hexdigits" (32-bit);
// the result is the value's 32-bit pattern.
std::uint32_t IntegerValue(const std::string& text);
// The low 8 bits of IntegerValue(text).
std::uint8_t TypeByte(const std::string& text);

std::uint16_t StoredCheckSum(const Image& image);
void StoreCheckSum(Image& image, std::uint16_t checkSum);

} // namespace cart
