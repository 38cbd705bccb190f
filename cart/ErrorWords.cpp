// The words for an OS error code: the core's own where it has none, the system's.

#include "IoErrorText.h"

#include <system_error>

namespace cart {

std::string CodeOnlyText(int code) {
    return "I/O error " + std::to_string(code);
}

std::string ErrorCodeWords(int code) {
    // strerror's words, but safe on several threads at once, as a check's jobs are.
    return code == 0 ? std::string() : std::system_category().message(code);
}

} // namespace cart
