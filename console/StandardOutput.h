#pragma once

// The end of a program's standard output, checked as coreutils check it at exit.

#include <string_view>

namespace console {

// Flushes and closes standard output (std::cout and stdout alike); gives
// status, or 1 after telling "PROGRAM: standard output: why" on standard error
// when any of the output could not be written (a full disk, a closed pipe).
int FinishStandardOutput(std::string_view program, int status);

} // namespace console
