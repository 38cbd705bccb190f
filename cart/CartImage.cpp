// The image's header fields, a row each of name, offset and length, the one
// read and the one write that every header field goes through, and where the
// title ends.

#include "CartImage.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace cart {

namespace {

struct HeaderFieldRow {
    HeaderField field;
    std::string_view name;
    std::size_t offset;
    std::size_t length;
};

constexpr HeaderFieldRow HeaderFields[] = {
    {HeaderField::Logo, "boot logo", LogoOffset, LogoLength},
    {HeaderField::Title, "title", TitleOffset, TitleLength},
    {HeaderField::ManufacturerCode, "manufacturer code", ManufacturerCodeOffset,
     ManufacturerCodeLength},
    {HeaderField::CartType, "cart type", CartTypeOffset, 1},
    {HeaderField::NewLicensee, "new licensee", NewLicenseeOffset, NewLicenseeLength},
    {HeaderField::SGBType, "SGB type", SGBTypeOffset, 1},
    {HeaderField::Mapper, "mapper", MapperOffset, 1},
    {HeaderField::ROMSize, "ROM size", ROMSizeOffset, 1},
    {HeaderField::RAMSize, "RAM size", RAMSizeOffset, 1},
    {HeaderField::Destination, "destination", DestinationOffset, 1},
    {HeaderField::OldLicensee, "old licensee", OldLicenseeOffset, 1},
    {HeaderField::Version, "version", VersionOffset, 1},
    {HeaderField::Complement, "header complement", ComplementOffset, 1},
    {HeaderField::CheckSum, "global checksum", CheckSumOffset, CheckSumLength},
};

const HeaderFieldRow& RowOf(HeaderField field) {
    const auto* row = std::find_if(std::begin(HeaderFields), std::end(HeaderFields),
                                   [field](const HeaderFieldRow& r) { return r.field == field; });
    if (row == std::end(HeaderFields)) {
        throw std::logic_error("a header field without a row");
    }
    return *row;
}

} // namespace

// Newer carts (Pan Docs, "The Cartridge Header") have a title of at most 11
// bytes, zero-filled, then a code of four upper-case characters. So: a zero last
// in the short title and four capitals or digits after it. A 15-letter title
// fills the zero's byte; an older title that ends sooner has zeros after it, not
// letters. The Color flag tells neither way: the 15-byte titles came with it and
// the code months later, and a plain cart of that time has 0 there, as an old
// title's padding does. A code wrongly seen keeps four bytes as they were; a code
// missed would move into the title at the next write.
bool HasRoomForManufacturerCode(const Image& image) {
    if (HeldManufacturerCode(image)) {
        return true;
    }
    const auto title = image.begin() + TitleOffset;
    return std::all_of(title + ShortTitleLength - 1, title + TitleLength,
                       [](std::uint8_t byte) { return byte == 0; });
}

bool IsManufacturerCodeCharacter(std::uint8_t byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
}

bool IsLetterCodeCharacter(std::uint8_t byte) {
    return byte >= 0x20 && byte <= 0x7E;
}

std::optional<ManufacturerCodeBytes> HeldManufacturerCode(const Image& image) {
    const auto code = image.begin() + ManufacturerCodeOffset;
    if (image[ManufacturerCodeOffset - 1] != 0 ||
        !std::all_of(code, code + ManufacturerCodeLength, IsManufacturerCodeCharacter)) {
        return std::nullopt;
    }
    ManufacturerCodeBytes bytes;
    std::copy(code, code + ManufacturerCodeLength, bytes.begin());
    return bytes;
}

void StoreCartField(CartState& cart, HeaderField field, std::span<const std::uint8_t> bytes) {
    StoreField(cart.CartImage, field, bytes);
    if (field == HeaderField::ManufacturerCode) {
        cart.LoadedCode = HeldManufacturerCode(cart.CartImage);
    }
}

void StoreTitle(Image& image, const TitleBytes& title,
                const std::optional<ManufacturerCodeBytes>& code) {
    StoreField(image, HeaderField::Title, title);
    const auto beyondShort = title.begin() + ShortTitleLength;
    if (code && std::all_of(beyondShort, title.end(), [](std::uint8_t b) { return b == 0; })) {
        StoreField(image, HeaderField::ManufacturerCode, *code);
    }
}

void StoreTitle(Image& image, const TitleBytes& title) {
    StoreTitle(image, title, HeldManufacturerCode(image));
}

std::uint16_t StoredCheckSum(const Image& image) {
    const std::span<const std::uint8_t> bytes = FieldBytes(image, HeaderField::CheckSum);
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

void StoreCheckSum(Image& image, std::uint16_t checkSum) {
    const std::uint8_t bytes[CheckSumLength] = {static_cast<std::uint8_t>(checkSum >> 8),
                                                static_cast<std::uint8_t>(checkSum & 0xFF)};
    StoreField(image, HeaderField::CheckSum, bytes);
}

std::string_view FieldName(HeaderField field) {
    return RowOf(field).name;
}

std::size_t FieldOffset(HeaderField field) {
    return RowOf(field).offset;
}

std::size_t FieldLength(HeaderField field) {
    return RowOf(field).length;
}

std::span<const std::uint8_t> FieldBytes(const Image& image, HeaderField field) {
    const HeaderFieldRow& row = RowOf(field);
    return std::span(image).subspan(row.offset, row.length);
}

std::uint8_t FieldByte(const Image& image, HeaderField field) {
    const std::span<const std::uint8_t> bytes = FieldBytes(image, field);
    if (bytes.size() != 1) {
        throw std::logic_error("the " + std::string(RowOf(field).name) + " holds " +
                               std::to_string(bytes.size()) + " bytes, not one");
    }
    return bytes[0];
}

void StoreField(Image& image, HeaderField field, std::span<const std::uint8_t> bytes) {
    const HeaderFieldRow& row = RowOf(field);
    if (bytes.size() != row.length) {
        throw std::logic_error("the " + std::string(row.name) + " holds " +
                               std::to_string(row.length) + " bytes, not " +
                               std::to_string(bytes.size()));
    }
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(row.offset));
}

void StoreField(Image& image, HeaderField field, std::uint8_t byte) {
    StoreField(image, field, std::span(&byte, 1));
}

} // namespace cart
