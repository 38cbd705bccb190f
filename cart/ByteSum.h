#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace cart {

// One way of summing bytes, wrapping at 16 bits as the checksum does.
struct ByteSumWay {
    const char* name;
    std::uint16_t (*sum)(std::span<const std::uint8_t>);
};

// The ways that this processor can run, the fastest last: SumBytes takes that
// one. All of them give the same sum.
std::vector<ByteSumWay> ByteSumWays();

} // namespace cart
