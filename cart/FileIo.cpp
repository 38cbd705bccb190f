#include "FileIo.h"

#include "CartError.h"
#include "OsFiles.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace cart {

namespace {

bool IsFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string IoMessage(int code, const std::string& path) {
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
        return "I/O error " + std::to_string(code);
    }
}

// Makes call, again while a signal interrupts it, and raises its failure.
template <typename Call> auto Checked(const std::string& path, Call call) {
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

File Open(const std::string& path, int flags, mode_t mode = 0) {
    return File(Checked(path,
                        [&] {
                            return InstalledOsFiles().Open(path.c_str(),
                                                           flags | O_CLOEXEC | O_NOCTTY, mode);
                        }),
                path);
}

} // namespace

PathParts SplitPath(const std::string& path) {
    const std::size_t end = path.find_last_not_of('/');
    if (end == std::string::npos) {
        return {"/", ""};
    }
    const std::size_t slash = path.rfind('/', end);
    if (slash == std::string::npos) {
        return {".", path.substr(0, end + 1)};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1, end - slash)};
}

void RaiseIoError(int code, const std::string& path) {
    throw CartIoError(code, IoMessage(code, path));
}

File::~File() {
    if (fd_ >= 0) {
        InstalledOsFiles().Close(fd_);
    }
}

std::size_t File::Read(std::span<std::uint8_t> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = Checked(path_, [&] {
            return InstalledOsFiles().Read(fd_, buffer.data() + done, buffer.size() - done);
        });
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void File::Write(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = Checked(path_, [&] {
            return InstalledOsFiles().Write(fd_, bytes.data() + done, bytes.size() - done);
        });
        // A write that takes nothing and reports no error would loop for ever.
        if (n == 0) {
            RaiseIoError(EIO, path_);
        }
        done += static_cast<std::size_t>(n);
    }
}

void File::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = Checked(path_, [&] {
            return InstalledOsFiles().WriteAt(fd_, bytes.data() + done, bytes.size() - done,
                                              static_cast<off_t>(offset + done));
        });
        if (n == 0) {
            RaiseIoError(EIO, path_);
        }
        done += static_cast<std::size_t>(n);
    }
}

void File::Sync() {
    Checked(path_, [&] {
        const int result = InstalledOsFiles().Sync(fd_);
        // EINVAL: a file that has nothing to sync.
        return result != 0 && errno == EINVAL ? 0 : result;
    });
}

void File::SetMode(mode_t mode) {
    Checked(path_, [&] { return InstalledOsFiles().SetMode(fd_, mode); });
}

void File::Close() {
    const int fd = fd_;
    fd_ = -1;
    // Linux frees the descriptor even when close fails, so it is not retried.
    if (InstalledOsFiles().Close(fd) != 0 && errno != EINTR) {
        RaiseIoError(errno, path_);
    }
}

struct stat File::Status() const {
    struct stat status {};
    Checked(path_, [&] { return InstalledOsFiles().Status(fd_, &status); });
    return status;
}

File OpenCartForReading(const std::string& path) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
    File file = Open(path, O_RDONLY | O_NONBLOCK);
    const struct stat status = file.Status();
    if (S_ISDIR(status.st_mode)) {
        RaiseIoError(EISDIR, path);
    }
    if (!S_ISREG(status.st_mode)) {
        RaiseIoError(ENODEV, path);
    }
    return file;
}

File CreateForWriting(const std::string& path) {
    return Open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
}

File CreateNew(const std::string& path, mode_t mode) {
    return Open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
}

mode_t WritableFileMode(const std::string& path) {
    File file = Open(path, O_WRONLY | O_NONBLOCK);
    const mode_t mode = file.Status().st_mode & 07777;
    file.Close();
    return mode;
}

SaveWay WayToSave(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        // Nothing there yet. A name with a slash after it can only be a
        // folder's; that, and any other failure, the write reports.
        return errno == ENOENT && !path.empty() && path.back() != '/' ? SaveWay::Create
                                                                      : SaveWay::InPlace;
    }
    // A link counts as what it names; one that names nothing is created by the write.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return SaveWay::InPlace;
    }
    // A new file would leave the other names with the old cart, and would make
    // another user's file the saver's.
    if (status.st_nlink > 1 || status.st_uid != ::geteuid()) {
        return SaveWay::InPlace;
    }
    const std::string folder = SplitPath(CanonicalPath(path)).folder;
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? SaveWay::Replace
                                                                               : SaveWay::InPlace;
}

bool IsSameFile(const File& file, const std::string& path) {
    struct stat other {};
    if (::stat(path.c_str(), &other) != 0) {
        return false;
    }
    const struct stat open = file.Status();
    return open.st_dev == other.st_dev && open.st_ino == other.st_ino;
}

std::string CanonicalPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    if (!resolved) {
        RaiseIoError(errno, path);
    }
    return resolved.get();
}

void ReplaceFile(const std::string& from, const std::string& to) {
    Checked(to, [&] { return InstalledOsFiles().Rename(from.c_str(), to.c_str()); });
    // The new name is only safe on disk once its folder is.
    File dir = Open(SplitPath(to).folder, O_RDONLY | O_DIRECTORY);
    dir.Sync();
    dir.Close();
}

void RemoveFileQuietly(const std::string& path) noexcept {
    ::unlink(path.c_str());
}

} // namespace cart
