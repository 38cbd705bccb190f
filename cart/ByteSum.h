#pragma once

// The summers of bytes that the processor can run, for SumBytes and its tests.

#include <cstdint>
#include <span>
#include <vector>

namespace cart {

// A sum of bytes in one set of instructions, wrapping at 16 bits as the
// checksum does.
struct ByteSummer {
    const char* name;
    std::uint16_t (*sum)(std::span<const std::uint8_t>);
};

// The summers that this processor can run, the fastest last: SumBytes takes
// that one. All of them give the same sum.
std::vector<ByteSummer> ByteSummers();

} // namespace cart
