#pragma once

// A failed step on a file in words that a user can act on.

#include "CartError.h"

#include <string>

namespace cli {

// The core's message for a failed step on the file at path, as the window shows
// it, with what the window shows beside it or the user needs to know after it:
// "I/O error 28: No space left on device", "Invalid filename: no folder 'out'";
// shown as ShownMessage shows it.
std::string FailureText(const cart::CartError& error, const std::string& path);

// The same for a message given without its error, as a folder's listing gives
// it: an "I/O error N" gets its words.
std::string FailureText(const std::string& message, const std::string& path);

} // namespace cli
