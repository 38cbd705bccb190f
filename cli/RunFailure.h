#pragma once

// A check that can't go on, for want of a thread, memory or descriptors.

#include <stdexcept>
#include <string>

namespace cli {

// Raised where the run meets it, ends the run; what() is the line's text after
// the program's name: "WHAT: why".
class RunFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Whether a failed call's error code says that the system ran out of
// descriptors or memory, rather than anything of the file at path.
bool RanOut(int code);
// Ends the run for it: RunFailure "path: why", or std::bad_alloc.
[[noreturn]] void RaiseRanOut(int code, const std::string& path);

} // namespace cli
