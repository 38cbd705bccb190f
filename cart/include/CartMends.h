#pragma once

// Mending a cart: one mend that a finding offers, or every sound one at once.

#include "CartImage.h"
#include "CartReport.h"

#include <string>
#include <vector>

namespace cart {

// Makes the mend's change to the image, then stores the check values, which
// the change makes wrong. False, with the cart left as it was, for a mend that
// pads the file: padding is the save's work, which it does not do yet.
[[nodiscard]] bool ApplyMend(CartState& cart, const Mend& mend);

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
// that offer two, and those whose mend pads the file.
MendSummary MendAll(CartState& cart);

} // namespace cart
