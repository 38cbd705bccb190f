#pragma once

// patch's one-letter options, as build files type them, read the way getopt
// reads them and put into the long options that CLI11 parses.

#include <string>
#include <vector>

namespace cli {

// The arguments after the program's name, with each one-letter option of
// patch spelled as its long option: bundled letters ("-jvsct TITLE"), a value
// joined to its letter ("-kP8") or in the next argument, before or after the
// cart. Everything after "--", and every argument before "patch", stays.
std::vector<std::string> ExpandShortOptions(int argc, char* argv[]);

} // namespace cli
