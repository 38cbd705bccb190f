// The open modes of loading and saving: each open's flags, written once.

#include "FileOpen.h"

#include "IoError.h"
#include "OsFiles.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <unistd.h>

namespace cart {

namespace {

File OpenIn(int folder, const std::string& name, int flags, mode_t mode,
            const std::string& reported) {
    return File(CallOrRaise(reported,
                            [&] {
                                return InstalledOsFiles().OpenAt(
                                    folder, name.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
                            }),
                reported);
}

} // namespace

namespace {

// O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
constexpr int CartReading = O_RDONLY | O_NONBLOCK;

// The file at path opened with flags in one call, where no link lies on the
// way (and so none that the rule for protected links refuses); nothing where
// one does, or where the system can't tell, and then the walk goes the long way.
std::optional<File> OpenWithoutLinks(const std::string& path, int flags) {
    for (;;) {
        const int fd = InstalledOsFiles().OpenAt2(
            AT_FDCWD, path.c_str(), flags | O_CLOEXEC | O_NOCTTY, RESOLVE_NO_SYMLINKS);
        if (fd >= 0) {
            return File(fd, path);
        }
        switch (errno) {
        case EINTR:
            continue;
        // A link on the way; a path too long for one call; a kernel without
        // openat2, or a sandbox that forbids it.
        case ELOOP:
        case ENAMETOOLONG:
        case ENOSYS:
        case EPERM:
        case E2BIG:
        case EINVAL:
        case EXDEV:
            return std::nullopt;
        default:
            RaiseIoError(errno, path);
        }
    }
}

void RefuseAllButRegular(const struct stat& status, const std::string& path) {
    if (S_ISDIR(status.st_mode)) {
        RaiseIoError(EISDIR, path);
    }
    if (!S_ISREG(status.st_mode)) {
        RaiseIoError(ENODEV, path);
    }
}

} // namespace

File OpenCartForReading(const std::string& path, FoundPath& found) {
    File file = OpenPath(path, CartReading, found);
    RefuseAllButRegular(found.status, path);
    return file;
}

File OpenCartForReading(const std::string& path) {
    // Most carts lie where no link is on the way: one call opens them.
    if (std::optional<File> file = OpenWithoutLinks(path, CartReading)) {
        RefuseAllButRegular(file->Status(), path);
        return std::move(*file);
    }
    FoundPath found;
    return OpenCartForReading(path, found);
}

File OpenCartForReadingAt(int folderFd, const std::string& name) {
    struct stat entry {};
    if (::fstatat(folderFd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(entry.st_mode)) {
        RefuseUnprotectedLink(folderFd, entry, name);
    }
    File file = OpenIn(folderFd, name, CartReading, 0, name);
    RefuseAllButRegular(file.Status(), name);
    return file;
}

File OpenFound(const FoundPath& found, int flags) {
    try {
        File file = OpenIn(found.folder.Fd(), found.name,
                           flags | (found.throughOpenFile ? 0 : O_NOFOLLOW), 0, found.path);
        if (found.exists && IsSameFile(file.Status(), found.status)) {
            return file;
        }
    } catch (const CartIoError& e) {
        // A link by now, which no open here follows.
        if (e.Code() != ELOOP) {
            throw;
        }
    }
    throw CartChanged(found.path);
}

File OpenToInspect(const FoundPath& found) {
    return OpenFound(found, O_WRONLY | O_NONBLOCK);
}

File OpenToWriteThrough(const FoundPath& found) {
    return OpenFound(found, O_WRONLY | O_TRUNC);
}

File CreateNew(const Descriptor& folder, const std::string& name, mode_t mode,
               const std::string& reported) {
    return OpenIn(folder.Fd(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode, reported);
}

std::optional<File> CreateUnnamed(const Descriptor& folder, mode_t mode,
                                  const std::string& reported) {
    // Such a file is named through /proc, which a container may lack.
    if (::access("/proc/self/fd", X_OK) != 0) {
        return std::nullopt;
    }
    try {
        return OpenIn(folder.Fd(), ".", O_WRONLY | O_TMPFILE, mode, reported);
    } catch (const CartIoError& e) {
        // What file systems and kernels without O_TMPFILE answer.
        if (e.Code() == EOPNOTSUPP || e.Code() == EISDIR || e.Code() == EINVAL) {
            return std::nullopt;
        }
        throw;
    }
}

File OpenOwnForReading(const Descriptor& folder, const std::string& name,
                       const std::string& reported) {
    return OpenIn(folder.Fd(), name, O_RDONLY | O_NOFOLLOW, 0, reported);
}

File OpenFolder(const Descriptor& folder, const std::string& reported) {
    return OpenIn(folder.Fd(), ".", O_RDONLY | O_DIRECTORY, 0, reported);
}

} // namespace cart
