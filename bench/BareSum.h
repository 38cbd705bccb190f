#pragma once

#include <cstddef>
#include <cstdint>

// The plainest sum of a block of bytes: the yardstick for CalcValues.
unsigned BareSum(const std::uint8_t* bytes, std::size_t count);
