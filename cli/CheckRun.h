#pragma once

// Checking the carts of a run on several jobs, written in the order found.

#include "CheckCommand.h"
#include "CheckOutput.h"

#include <cstddef>
#include <ostream>

namespace cli {

// Checks every cart that the options' paths name on options.jobs jobs (fewer
// where the system has fewer threads to give), writes each result to out in
// the order found, whatever job finished it first, and counts them. Raises
// RunFailure where no job can start or descriptors run out, and std::bad_alloc.
OutcomeCounts CheckInOrder(const CheckOptions& options, std::ostream& out);

// How many carts may be taken ahead of the one to be written next, checked or
// being checked: the results that wait for their turn are never more.
std::size_t ResultWindow(std::size_t jobs);

} // namespace cli
