#pragma once

// The OS's failures as the user is told of them: a failed file call's error code
// becomes CartIoError here and nowhere else, and a call that a signal interrupts
// is made again.

#include "CartError.h"

#include <cerrno>
#include <string>

namespace cart {

// Raises the failure of a file call on path, with the message of IoErrorText.
[[noreturn]] void RaiseIoError(int code, const std::string& path);

// Raises ENOENT of a path as what it means to the user: a file missing from a
// folder that is there, or a path whose folders are not.
[[noreturn]] void RaiseNotFound(bool folderFound);

// A save that found its destination or its source changed by another one
// while it was under way, and wrote nothing.
class CartChanged : public CartError {
  public:
    explicit CartChanged(const std::string& path)
        : CartError("'" + path + "' changed while it was being saved; nothing was written") {}
};

// Makes call, again while a signal interrupts it, and raises its failure.
template <typename Call> auto CallOrRaise(const std::string& path, Call call) {
    for (;;) {
        const auto result = call();
        if (result >= 0) {
            return result;
        }
        if (errno != EINTR) {
            RaiseIoError(errno, path);
        }
    }
}

// Makes call like CallOrRaise, but answers false where the OS does not let this user
// do it, or the file system can't hold it.
template <typename Call> bool CallIfPermitted(const std::string& path, Call call) {
    try {
        CallOrRaise(path, call);
        return true;
    } catch (const CartIoError& e) {
        if (e.Code() == EPERM || e.Code() == ENOTSUP) {
            return false;
        }
        throw;
    }
}

} // namespace cart
