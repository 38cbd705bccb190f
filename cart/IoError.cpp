// Turns an OS error code into the message that the user is shown, and raises it.

#include "IoError.h"

#include "IoErrorText.h"

#include <sys/stat.h>

namespace cart {

namespace {

bool IsFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The folder part of a path: "." where it names none; trailing slashes left out.
std::string FolderOf(const std::string& path) {
    const std::size_t end = path.find_last_not_of('/');
    if (end == std::string::npos) {
        return "/";
    }
    const std::size_t slash = path.rfind('/', end);
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The OS says ENOENT for a missing folder on the way too.
std::string NotFoundText(bool folderFound) {
    return folderFound ? "File not found" : "Invalid filename";
}

} // namespace

std::string IoErrorText(int code, const std::string& path) {
    switch (code) {
    case ENOENT:
        return NotFoundText(!path.empty() && IsFolder(FolderOf(path)));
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

void RaiseNotFound(bool folderFound) {
    throw CartIoError(ENOENT, NotFoundText(folderFound));
}

} // namespace cart
