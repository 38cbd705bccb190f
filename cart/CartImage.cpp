// The image's header fields, a row each of name, offset and length, and the
// one write that every header byte goes through.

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
    {HeaderField::CartType, "cart type", CartTypeOffset, 1},
    {HeaderField::SGBType, "SGB type", SGBTypeOffset, 1},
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

void StoreTitle(Image& image, const TitleBytes& title) {
    StoreField(image, HeaderField::Title, title);
}

std::uint16_t StoredCheckSum(const Image& image) {
    return static_cast<std::uint16_t>(image[CheckSumOffset] << 8 | image[CheckSumOffset + 1]);
}

void StoreCheckSum(Image& image, std::uint16_t checkSum) {
    const std::uint8_t bytes[CheckSumLength] = {static_cast<std::uint8_t>(checkSum >> 8),
                                                static_cast<std::uint8_t>(checkSum & 0xFF)};
    StoreField(image, HeaderField::CheckSum, bytes);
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
