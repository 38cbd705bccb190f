#pragma once

// Writing the results: an output that fails ends the run where it fails.

#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cli {

// Standard output could not be written (a full disk, a closed pipe); what() is
// the system's words, and what the program had done by then.
class OutputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Writes text to out, and then, if asked, flushes it; raises OutputError with
// the system's words where out fails.
void WriteOutput(std::ostream& out, std::string_view text, bool flush = false);

} // namespace cli
