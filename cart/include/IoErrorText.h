#pragma once

// The message of a failed file call, for callers that make one themselves.

#include <string>

namespace cart {

// The message that a failed file call on path with the OS's error code shows,
// for callers that make the call themselves (a walk through folders).
std::string IoErrorText(int code, const std::string& path);

} // namespace cart
