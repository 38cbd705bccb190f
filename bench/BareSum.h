#pragma once

// The plainest sum of the image: the yardstick for CalcValues.

#include "CartImage.h"

#include <cstdint>

std::uint16_t BareSum(const cart::Image& image);
