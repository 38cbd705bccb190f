// The failures that end a check, for want of descriptors or memory.

#include "RunFailure.h"

#include "IoErrorText.h"

#include <cerrno>
#include <new>

namespace cli {

bool RanOut(int code) {
    return code == EMFILE || code == ENFILE || code == ENOMEM;
}

void RaiseRanOut(int code, const std::string& path) {
    if (code == ENOMEM) {
        throw std::bad_alloc();
    }
    throw RunFailure(path + ": " + cart::IoErrorText(code, path));
}

} // namespace cli
