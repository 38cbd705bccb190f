#pragma once

// The check values that the console and the tools compare: the header
// complement and the global checksum, and the window's calc of both.

#include "CartFields.h"
#include "CartImage.h"

#include <cstdint>
#include <span>

namespace cart {

// Unsigned byte sum, wrapping at 16 bits.
std::uint16_t SumBytes(std::span<const std::uint8_t> bytes);

// The value the console expects at ComplementOffset.
std::uint8_t HeaderComplement(const Image& image);
// The 16-bit sum of the whole cart but the two checksum bytes.
std::uint16_t GlobalCheckSum(const Image& image, std::uint16_t restSum);
// The same for a file of fileLength bytes that begins with image: only the
// image's bytes that such a file holds count.
std::uint16_t FileCheckSum(const Image& image, std::uint64_t fileLength, std::uint16_t restSum);

// Stores a correct complement, then a correct checksum, in the image.
void StoreCheckValues(CartState& cart);

// Moves the title and type fields into the image, then stores and shows a correct
// complement and checksum.
void CalcValues(CartState& cart, CartFields& fields);

} // namespace cart
