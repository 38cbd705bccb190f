// The open modes of loading and saving: each open's flags, written once.

#include "FileOpen.h"

#include "IoError.h"
#include "OsFiles.h"
#include "Paths.h"

#include <fcntl.h>
#include <unistd.h>

namespace cart {

namespace {

// Failures are reported of named, path by default.
File Open(const std::string& path, int flags, mode_t mode = 0, const std::string* named = nullptr) {
    const std::string& reported = named ? *named : path;
    return File(CallOrRaise(reported,
                            [&] {
                                return InstalledOsFiles().Open(path.c_str(),
                                                               flags | O_CLOEXEC | O_NOCTTY, mode);
                            }),
                reported);
}

// O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
constexpr int CartReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Refuses a folder, a FIFO or a device that a cart's open gave.
File RegularCart(File file, const std::string& path) {
    const struct stat status = file.Status();
    if (S_ISDIR(status.st_mode)) {
        RaiseIoError(EISDIR, path);
    }
    if (!S_ISREG(status.st_mode)) {
        RaiseIoError(ENODEV, path);
    }
    return file;
}

} // namespace

File OpenCartForReading(const std::string& path) {
    return RegularCart(Open(path, CartReadFlags), path);
}

File OpenCartForReadingAt(int folderFd, const std::string& name) {
    const int fd = CallOrRaise(
        name, [&] { return InstalledOsFiles().OpenAt(folderFd, name.c_str(), CartReadFlags, 0); });
    return RegularCart(File(fd, name), name);
}

File CreateForWriting(const std::string& path) {
    return Open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
}

File OpenForOverwriting(const std::string& path) {
    return Open(path, O_WRONLY);
}

File OpenToInspect(const std::string& path) {
    return Open(path, O_WRONLY | O_NONBLOCK);
}

File CreateNew(const std::string& path, mode_t mode) {
    return Open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
}

std::optional<File> CreateUnnamed(const std::string& target, mode_t mode) {
    // Such a file is named through /proc, which a container may lack.
    if (::access("/proc/self/fd", X_OK) != 0) {
        return std::nullopt;
    }
    try {
        return Open(SplitPath(target).folder, O_WRONLY | O_TMPFILE, mode, &target);
    } catch (const CartIoError& e) {
        // What file systems and kernels without O_TMPFILE answer.
        if (e.Code() == EOPNOTSUPP || e.Code() == EISDIR || e.Code() == EINVAL) {
            return std::nullopt;
        }
        throw;
    }
}

File OpenFolder(const std::string& path) {
    return Open(path, O_RDONLY | O_DIRECTORY);
}

} // namespace cart
