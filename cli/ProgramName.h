#pragma once

// The name that begins every line romwick-cli writes on standard error.

namespace cli {

inline constexpr const char* ProgramName = "romwick-cli";

} // namespace cli
