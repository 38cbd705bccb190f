// Patch's header options read into bytes, each failure told in the option's words.

#include "FieldValues.h"

#include "CartImage.h"
#include "HeaderCodes.h"
#include "MapperNames.h"

#include <algorithm>
#include <cctype>

namespace cli {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for a negative char, which a
// byte above 0x7F can be.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Looks at the first character only, so "5x" counts as a number and is left for ByteValue to
// judge.
bool IsNumber(const std::string& text) {
    return !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '$' ||
                             text[0] == '+' || text[0] == '-');
}

} // namespace

std::uint8_t ByteValue(const std::string& text) {
    // Rewrites the C prefix to the form IntegerValue reads: "0x1B" becomes "$1B". A bare "0x" has
    // no digits after it and is passed on as typed.
    const bool cHex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const auto value = static_cast<std::int64_t>(
        static_cast<std::int32_t>(cart::IntegerValue(cHex ? "$" + text.substr(2) : text)));
    // Tested before the narrowing below, which would turn 256 into 0.
    if (value < 0 || value > 0xFF) {
        throw cart::CartError("must be 0 to 255 ($FF)");
    }
    return static_cast<std::uint8_t>(value);
}

bool AsksForMapperNames(const std::string& text) {
    return Lower(text) == "help";
}

std::uint8_t MapperValue(const std::string& text) {
    return IsNumber(text) ? ByteValue(text) : cart::MapperFromName(text);
}

std::uint8_t RAMSizeValue(const std::string& text) {
    const std::string lower = Lower(text);
    std::size_t digits = 0;
    // Splits the text after its leading digits: "32 KiB" gives two digits and, once the spaces are
    // dropped, the unit "kib".
    while (digits < lower.size() && std::isdigit(static_cast<unsigned char>(lower[digits]))) {
        ++digits;
    }
    std::string unit = lower.substr(digits);
    // Where only spaces are left, find_first_not_of gives npos and the erase empties unit, so "3 "
    // is read as a code.
    unit.erase(0, unit.find_first_not_of(' '));
    if (digits == 0 || unit.empty()) {
        return ByteValue(text);
    }
    // Six digits at most keep std::stoull and the product with KiB far from overflow; a longer
    // number would make stoull throw std::out_of_range, which is not a CartError.
    if (unit != "kib" || digits > 6) {
        throw cart::CartError("a size is a number of KiB: 8KiB");
    }
    const std::uint64_t bytes = std::stoull(lower.substr(0, digits)) * cart::KiB;
    // Compared in bytes, so "8KiB" looks for a row of 8192. The unused code is passed over, so
    // that a size never selects it.
    for (const cart::RAMSizeRow& row : cart::RAMSizeRows()) {
        if (row.code != cart::UnusedRAMSizeCode && row.Bytes() == bytes) {
            return row.code;
        }
    }
    throw cart::CartError("no RAM size code is that size");
}

std::uint8_t DestinationValue(const std::string& text) {
    const std::string lower = Lower(text);
    if (lower == "japan") {
        return 0x00;
    }
    if (lower == "overseas") {
        return 0x01;
    }
    return ByteValue(text);
}

cart::ManufacturerCodeBytes GameIdValue(const std::string& text) {
    const cart::ManufacturerCodeBytes code = LetterCode<cart::ManufacturerCodeLength>(text);
    if (!std::all_of(code.begin(), code.end(), cart::IsManufacturerCodeCharacter)) {
        throw cart::CartError("only capitals and digits make a manufacturer code");
    }
    return code;
}

} // namespace cli
