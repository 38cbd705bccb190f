#pragma once

// The values of patch's header options as typed: numbers, names and letter
// codes read into the bytes that the fields hold.

#include "CartError.h"
#include "CartImage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace cli {

// A number as the fields read it (decimal, or $ and hex digits), or 0x and hex
// digits; fails outside 0 to 255.
std::uint8_t ByteValue(const std::string& text);
// A mapper's number, or its name (cart::MapperFromName).
std::uint8_t MapperValue(const std::string& text);
// Whether the mapper option asks for the list of names.
bool AsksForMapperNames(const std::string& text);
// A RAM size code, or a size with its unit: "8KiB", "32 KiB", "0KiB".
std::uint8_t RAMSizeValue(const std::string& text);
// "japan", "overseas" (any case), or the code.
std::uint8_t DestinationValue(const std::string& text);

// Exactly Length printable ASCII characters, a byte each.
template <std::size_t Length> std::array<std::uint8_t, Length> LetterCode(const std::string& text) {
    std::array<std::uint8_t, Length> code{};
    if (text.size() != Length) {
        throw cart::CartError("must be " + std::to_string(Length) + " characters");
    }
    for (std::size_t at = 0; at < Length; ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (!cart::IsLetterCodeCharacter(c)) {
            throw cart::CartError("only printable ASCII characters fit");
        }
        code[at] = c;
    }
    return code;
}

// Four capitals or digits, as a cart's manufacturer code is read back: any
// other bytes there would be read as the title's, and moved with it.
cart::ManufacturerCodeBytes GameIdValue(const std::string& text);

} // namespace cli
