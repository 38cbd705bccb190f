#pragma once

#include "CartImage.h"

#include <cstdint>

// The plainest sum of the image: the yardstick for CalcValues.
std::uint16_t BareSum(const cart::Image& image);
