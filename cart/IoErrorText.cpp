#include "IoErrorText.h"

#include "CartError.h"
#include "FileIo.h"

namespace cart {

std::string IoErrorText(int code, const std::string& path) {
    // The messages are written once, where the core's own file calls raise them.
    try {
        RaiseIoError(code, path);
    } catch (const CartIoError& error) {
        return error.what();
    }
    return {};
}

} // namespace cart
