#pragma once

// Mending a cart: one mend that a finding offers, or every sound one at once.

#include "CartImage.h"
#include "CartReport.h"

#include <string>
#include <vector>

namespace cart {

// Makes the mend's change to the image, then stores the check values, which
// the change makes wrong. A mend that pads the file plans the padding with
// $FF (see PadCart): the next save writes it.
void ApplyMend(CartState& cart, const Mend& mend);

// A finding that MendAll left, and why.
struct LeftFinding {
    Finding finding;
    std::string why; // "two mends, for the user to pick"
};
struct MendSummary {
    std::vector<Mend> done; // in the report's order, each once
    std::vector<LeftFinding> left;
};
// Applies the one mend of every finding that offers exactly one; leaves those
// that offer two, and a pad of a file shorter than its code.
MendSummary MendAll(CartState& cart);

} // namespace cart
