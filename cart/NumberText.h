#pragma once

// Numbers as the report and the code texts write them: hex as the type fields
// read it, and decimal beside hex.

#include <cstddef>
#include <cstdint>
#include <string>

namespace cart {

// "$" and at least `digits` upper-case hex digits: "$1B".
std::string HexText(std::uint64_t value, std::size_t digits);
// "231 ($E7)"
std::string ValueText(std::uint64_t value, std::size_t digits);
// The same for a byte, for a 16-bit offset or sum, and for a length.
std::string ByteText(std::uint8_t value);
std::string WordText(std::uint64_t value);
std::string SizeText(std::uint64_t value);

} // namespace cart
