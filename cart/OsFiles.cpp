// The OS's file calls behind the one seam that the tests replace.

#include "OsFiles.h"

#include <cstdio>
#include <fcntl.h>
#include <linux/openat2.h>
#include <string>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace cart {

namespace {

OsFiles realFiles;
OsFiles* installed = &realFiles;

} // namespace

int OsFiles::OpenAt(int folder, const char* name, int flags, mode_t mode) {
    return ::openat(folder, name, flags, mode);
}
int OsFiles::OpenAt2(int folder, const char* path, int flags, std::uint64_t resolve) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = resolve;
    return static_cast<int>(::syscall(SYS_openat2, folder, path, &how, sizeof how));
}
ssize_t OsFiles::ReadAt(int fd, void* buffer, size_t count, off_t offset) {
    return ::pread(fd, buffer, count, offset);
}
ssize_t OsFiles::Write(int fd, const void* bytes, size_t count) {
    return ::write(fd, bytes, count);
}
ssize_t OsFiles::WriteAt(int fd, const void* bytes, size_t count, off_t offset) {
    return ::pwrite(fd, bytes, count, offset);
}
off_t OsFiles::Seek(int fd, off_t offset, int whence) {
    return ::lseek(fd, offset, whence);
}
int OsFiles::Truncate(int fd, off_t length) {
    return ::ftruncate(fd, length);
}
int OsFiles::Close(int fd) {
    return ::close(fd);
}
int OsFiles::Status(int fd, struct stat* status) {
    return ::fstat(fd, status);
}
int OsFiles::Sync(int fd) {
    return ::fsync(fd);
}
int OsFiles::SetMode(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}
int OsFiles::SetOwner(int fd, uid_t owner, gid_t group) {
    return ::fchown(fd, owner, group);
}
ssize_t OsFiles::ListAttributes(int fd, char* names, size_t size) {
    return ::flistxattr(fd, names, size);
}
ssize_t OsFiles::GetAttribute(int fd, const char* name, void* value, size_t size) {
    return ::fgetxattr(fd, name, value, size);
}
int OsFiles::SetAttribute(int fd, const char* name, const void* value, size_t size) {
    return ::fsetxattr(fd, name, value, size, 0);
}
int OsFiles::RemoveAttribute(int fd, const char* name) {
    return ::fremovexattr(fd, name);
}
int OsFiles::Lock(int fd, int operation) {
    return ::flock(fd, operation);
}
int OsFiles::Link(int fd, int folder, const char* name) {
    // Linking by the descriptor itself (AT_EMPTY_PATH) is for root only; its
    // name under /proc works for the file's opener.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), folder, name, AT_SYMLINK_FOLLOW);
}
int OsFiles::RenameAt(int fromFolder, const char* from, int toFolder, const char* to,
                      unsigned flags) {
    return ::renameat2(fromFolder, from, toFolder, to, flags);
}

OsFiles& InstalledOsFiles() {
    return *installed;
}

ScopedOsFiles::ScopedOsFiles(OsFiles& files) : previous_(installed) {
    installed = &files;
}
ScopedOsFiles::~ScopedOsFiles() {
    installed = previous_;
}

} // namespace cart
