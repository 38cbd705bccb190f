#pragma once

// The report on whether the console starts a cart, and why.

#include "CartImage.h"

#include <string>
#include <vector>

namespace cart {

// Whether the console starts the cart that the program holds, as it stands.
enum class Verdict { NoCart, WillNotStart, StartsWithWarnings, Starts };
// "No cart loaded", "Will not start on the console", "Starts on the console, with warnings",
// "Starts on the console"
std::string VerdictText(Verdict verdict);

// Stops: the console does not start the cart. Warning: it starts, but something
// else is off. Note: for reading, or a check that holds.
enum class Severity { Stops, Warning, Note };
struct Finding {
    Severity severity;
    std::string text; // one line, plain words, values in decimal and hex
};
struct CartReport {
    Verdict verdict;
    // Boot logo, header complement, global checksum, SGB, ROM size, then the cart
    // type, mapper, RAM size, destination and version, and last the title where
    // it has been written over the manufacturer code that the cart was loaded
    // with; none while no cart is loaded.
    // A file shorter than the header gets its length first, and only the findings
    // whose bytes it has.
    std::vector<Finding> findings;
};
CartReport CheckCart(const CartState& cart);

} // namespace cart
