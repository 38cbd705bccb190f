#pragma once

// The check command: every cart the paths name, told of in order.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace cli {

struct CheckOptions {
    std::vector<std::string> paths;
    bool json = false;
    bool strict = false;
    bool verbose = false;
    std::size_t jobs = 1;
};

// Checks every cart that the paths name, writes each one's report to out in
// the order found, then (as text) a summary; gives the exit status. Raises
// OutputError, with the jobs stopped, where out fails. A run that can't go on
// (no thread, memory or descriptor to be had) tells why in one line on
// standard error and gives 1.
int RunCheck(const CheckOptions& options, std::ostream& out);

} // namespace cli
