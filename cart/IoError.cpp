// Turns an OS error code into the message that the user is shown, and raises it.

#include "IoError.h"

#include "IoErrorText.h"
#include "Paths.h"

#include <sys/stat.h>

namespace cart {

namespace {

bool IsFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

std::string IoErrorText(int code, const std::string& path) {
    switch (code) {
    case ENOENT:
        // The OS says ENOENT for a missing folder on the way too.
        return !path.empty() && IsFolder(SplitPath(path).folder) ? "File not found"
                                                                 : "Invalid filename";
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return "Invalid filename";
    case EMFILE:
    case ENFILE:
        return "Too many open files";
    case EACCES:
    case EPERM:
    case EROFS:
        return "File access denied";
    default:
        return CodeOnlyText(code);
    }
}

void RaiseIoError(int code, const std::string& path) {
    throw CartIoError(code, IoErrorText(code, path));
}

} // namespace cart
