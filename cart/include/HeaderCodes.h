#pragma once

// The codes that the header's bytes hold and what each stands for: the mapper,
// the ROM and RAM sizes, the destination, and the codes of the cart type and
// the SGB type that the consoles act on.

#include <cstdint>
#include <optional>
#include <string_view>

namespace cart {

// Bit 7 of the cart type starts the Color Game Boy in Color mode; with bit 2 or 3
// beside it, in a special mode instead.
inline constexpr std::uint8_t ColorModeBit = 0x80;
inline constexpr std::uint8_t SpecialModeBits = 0x0C;
inline constexpr std::uint8_t BothConsolesType = 0x80;
inline constexpr std::uint8_t ColorOnlyType = 0xC0;

// The Super Game Boy functions need both this SGB type and this old licensee.
inline constexpr std::uint8_t SGBFunctionsType = 3;
inline constexpr std::uint8_t SGBLicensee = 0x33;

// The mapper's name ("MBC5+RAM+BATTERY"), or nothing for a code without one.
std::optional<std::string_view> MapperName(std::uint8_t code);
// The ROM's length in bytes, or nothing for a code without one.
std::optional<std::uint64_t> ROMSizeBytes(std::uint8_t code);
// The RAM's size as a text ("none", "8 KB"), or nothing for a code without one.
std::optional<std::string_view> RAMSizeName(std::uint8_t code);
// "Japan" or "elsewhere", or nothing for a code without one.
std::optional<std::string_view> DestinationName(std::uint8_t code);

} // namespace cart
