#pragma once

// Checking the carts of a run on several jobs, written in the order found.

#include "CheckCommand.h"
#include "CheckOutput.h"

#include <ostream>

namespace cli {

// Checks every cart that the options' paths name on options.jobs jobs, writes
// each result to out in the order found, whatever job finished it first, and
// counts them.
OutcomeCounts CheckInOrder(const CheckOptions& options, std::ostream& out);

} // namespace cli
