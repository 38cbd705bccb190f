#pragma once

// What a save writes of a cart's pending pad, after the source's rest.

#include "CartImage.h"
#include "CartPass.h"
#include "CopyOutput.h"

#include <cstdint>
#include <functional>

namespace cart {

// What a pass that read rest gives once saved's pending pad is written after
// it: the image's bytes up to its end, which the pad filled, then the fill.
RestOfFile PaddedRest(const CartState& saved, RestOfFile rest);

// Writes the padding that PaddedRest counts, from the source's end on, telling
// told after each block and calling stopIfSignalled before it; zeros as a
// hole, which a regular file keeps as one.
void WritePadding(const CartState& saved, CopyOutput& out, std::uint64_t from,
                  const PassProgress& told, const std::function<void()>& stopIfSignalled);

} // namespace cart
