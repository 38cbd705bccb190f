// The OS's file calls behind the one seam that the tests replace.

#include "OsFiles.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>

namespace cart {

namespace {

OsFiles realFiles;
// Not owned, and swapped without a lock: change it only while no other thread makes file calls.
OsFiles* installed = &realFiles;

} // namespace

int OsFiles::Open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}
int OsFiles::OpenAt(int folderFd, const char* name, int flags, mode_t mode) {
    return ::openat(folderFd, name, flags, mode);
}
ssize_t OsFiles::Read(int fd, void* buffer, size_t count) {
    return ::read(fd, buffer, count);
}
ssize_t OsFiles::Write(int fd, const void* bytes, size_t count) {
    return ::write(fd, bytes, count);
}
// Leaves the descriptor's own offset where it was, so reads on the same fd carry on undisturbed.
ssize_t OsFiles::WriteAt(int fd, const void* bytes, size_t count, off_t offset) {
    return ::pwrite(fd, bytes, count, offset);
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
// Flags of 0 create the attribute or replace its value, whichever applies.
int OsFiles::SetAttribute(int fd, const char* name, const void* value, size_t size) {
    return ::fsetxattr(fd, name, value, size, 0);
}
int OsFiles::RemoveAttribute(int fd, const char* name) {
    return ::fremovexattr(fd, name);
}
int OsFiles::Link(int fd, const char* to) {
    // Linking by the descriptor itself (AT_EMPTY_PATH) is for root only; its
    // name under /proc works for the file's opener.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // AT_SYMLINK_FOLLOW makes the new name one of the open file; without it linkat would try to
    // link the /proc symlink itself. An existing name fails with EEXIST and is not replaced.
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to, AT_SYMLINK_FOLLOW);
}
// Unlike Link, replaces an existing file at to, in one step; across file systems it fails with
// EXDEV.
int OsFiles::Rename(const char* from, const char* to) {
    return ::rename(from, to);
}

OsFiles& InstalledOsFiles() {
    return *installed;
}

// previous_ is read before the body overwrites installed, so scopes can nest. Only the address of
// files is kept: it must outlive this object.
ScopedOsFiles::ScopedOsFiles(OsFiles& files) : previous_(installed) {
    installed = &files;
}
// Nested scopes must end in reverse order, or an older pointer is put back too early.
ScopedOsFiles::~ScopedOsFiles() {
    installed = previous_;
}

} // namespace cart
