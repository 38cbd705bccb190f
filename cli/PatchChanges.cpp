// The changed-field lines of a patch, each field's value shown as check and the
// window show it.

#include "PatchChanges.h"

#include "HeaderCodes.h"
#include "ShownText.h"

#include <algorithm>
#include <cctype>

namespace cli {

namespace {

// One "$" before the whole run, then two digits a byte with the high half first: the bytes 0x01
// and 0x4B give "$014B".
std::string Hex(std::span<const std::uint8_t> bytes) {
    std::string text = "$";
    for (const std::uint8_t byte : bytes) {
        text += "0123456789ABCDEF"[byte >> 4];
        text += "0123456789ABCDEF"[byte & 0xF];
    }
    return text;
}

// Words for the fields that have them, bare hex for the rest. The one-byte fields read bytes[0],
// so FieldBytes must not give them an empty span. Without a default label, a compiler that warns
// of unhandled enumerators can point here when a field is added.
std::string ValueText(const cart::Image& image, cart::HeaderField field) {
    const std::span<const std::uint8_t> bytes = cart::FieldBytes(image, field);
    switch (field) {
    case cart::HeaderField::Logo:
        return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; })
                   ? "zero"
                   : "other bytes";
    case cart::HeaderField::Title:
        return QuotedText(cart::TitleText(image));
    case cart::HeaderField::ManufacturerCode: {
        // ManufacturerCodeText is given an array of fixed length, so the span is copied into one
        // first; the field must be no longer than that array.
        cart::ManufacturerCodeBytes code{};
        std::copy(bytes.begin(), bytes.end(), code.begin());
        return QuotedText(cart::ManufacturerCodeText(code)) + " (" + Hex(bytes) + ")";
    }
    case cart::HeaderField::NewLicensee:
        return ShownText(cart::NewLicenseeText(bytes));
    case cart::HeaderField::Mapper:
        return cart::MapperText(bytes[0]);
    case cart::HeaderField::ROMSize:
        return cart::ROMSizeText(bytes[0]);
    case cart::HeaderField::RAMSize:
        return cart::RAMSizeText(bytes[0]);
    case cart::HeaderField::Destination:
        return cart::DestinationText(bytes[0]);
    case cart::HeaderField::OldLicensee:
        return cart::OldLicenseeText(bytes[0]);
    case cart::HeaderField::Version:
        return cart::VersionText(bytes[0]) + " (" + Hex(bytes) + ")";
    // These leave the switch for the hex below.
    case cart::HeaderField::CartType:
    case cart::HeaderField::SGBType:
    case cart::HeaderField::Complement:
    case cart::HeaderField::CheckSum:
        break;
    }
    return Hex(bytes);
}

} // namespace

std::string ChangedFieldLines(const cart::CartState& beforeCart, const cart::CartState& afterCart) {
    const cart::Image& before = beforeCart.CartImage;
    const cart::Image& after = afterCart.CartImage;
    std::string lines;
    for (int at = 0; at <= static_cast<int>(cart::HeaderField::CheckSum); ++at) {
        const auto field = static_cast<cart::HeaderField>(at);
        const std::span<const std::uint8_t> was = cart::FieldBytes(before, field);
        const std::span<const std::uint8_t> is = cart::FieldBytes(after, field);
        // Where neither image holds a manufacturer code, its bytes are the
        // title's, which its own line tells of.
        const bool noCode = field == cart::HeaderField::ManufacturerCode &&
                            !cart::HeldManufacturerCode(before) &&
                            !cart::HeldManufacturerCode(after);
        if (noCode || std::equal(was.begin(), was.end(), is.begin(), is.end())) {
            continue;
        }
        // The logo's old bytes tell nothing to read; only that it was written.
        std::string name(cart::FieldName(field));
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        lines += field == cart::HeaderField::Logo ? name + ": written\n"
                                                  : name + ": " + ValueText(before, field) +
                                                        " -> " + ValueText(after, field) + "\n";
    }
    if (beforeCart.FileLength != afterCart.FileLength) {
        lines += "File length: " + std::to_string(beforeCart.FileLength) + " -> " +
                 std::to_string(afterCart.FileLength) + " bytes\n";
    }
    return lines;
}

} // namespace cli
