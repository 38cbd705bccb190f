#pragma once

// Padding a cart to a length that the ROM size table has: planned on the cart
// held, counted by its checks at once, and written by the next save.

#include "CartImage.h"

#include <cstdint>
#include <optional>

namespace cart {

// The fill that build tools and dumps pad with: an erased flash chip's.
inline constexpr std::uint8_t DefaultPadFill = 0xFF;

// The code of the smallest ROM size of 32 KiB to 8 MiB that holds length bytes;
// none for a longer length.
std::optional<std::uint8_t> ROMSizeCodeToHold(std::uint64_t length);

// The sum of count bytes of fill, wrapping at 16 bits as the checksum does.
std::uint16_t FillSum(std::uint64_t count, std::uint8_t fill);

// Plans the cart's padding with fill up to length: the image and the sum of
// the rest take the fill bytes at once, and FileLength becomes length. A file
// shorter than the header keeps the header's bytes as the image holds them,
// edits and all, where the rest of its padding is fill. A
// length that is not longer than the cart leaves it as it is: padding never
// shortens.
void PadCart(CartState& cart, std::uint64_t length, std::uint8_t fill = DefaultPadFill);

// Pads the cart to the smallest ROM size that holds it (see ROMSizeCodeToHold)
// and sets its ROM size code to that size; fails for a cart longer than 8 MiB.
void PadToROMSize(CartState& cart, std::uint8_t fill = DefaultPadFill);

} // namespace cart
