// Numbers as the report and the code texts write them.

#include "NumberText.h"

namespace cart {

std::string HexText(std::uint64_t value, std::size_t digits) {
    std::string text;
    // Digits come out lowest first, so each goes in at the front. The body runs once even for 0,
    // and digits is only a minimum: 0x1B with 4 gives "$001B", 0x1234 with 2 stays "$1234".
    do {
        text.insert(text.begin(), "0123456789ABCDEF"[value & 0xF]);
        value >>= 4;
    } while (value != 0 || text.size() < digits);
    return "$" + text;
}

std::string ValueText(std::uint64_t value, std::size_t digits) {
    return std::to_string(value) + " (" + HexText(value, digits) + ")";
}

std::string ByteText(std::uint8_t value) {
    return ValueText(value, 2);
}

std::string WordText(std::uint64_t value) {
    return ValueText(value, 4);
}

std::string SizeText(std::uint64_t value) {
    return ValueText(value, 1);
}

} // namespace cart
