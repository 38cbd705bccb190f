#pragma once

// The message of a failed file call, for callers that make one themselves, and
// the system's own words for its code.

#include <string>

namespace cart {

// The message that a failed file call on path with the OS's error code shows,
// for callers that make the call themselves (a walk through folders).
std::string IoErrorText(int code, const std::string& path);

// The message of a code that IoErrorText has no words of its own for: "I/O error 28".
std::string CodeOnlyText(int code);

// The system's own words for an OS error code, as strerror gives them in the
// user's language ("No space left on device"); empty for 0. The window shows
// them under a failure's message, the command line after "I/O error N".
std::string ErrorCodeWords(int code);

} // namespace cart
