#pragma once

#include <cstdint>
#include <span>

namespace cart {

// The byte sum for processors without the vector instructions that SumBytes
// uses; SumBytes itself where they are missing. Wraps at 16 bits.
std::uint16_t PortableSum(std::span<const std::uint8_t> bytes);

} // namespace cart
