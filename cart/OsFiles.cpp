#include "OsFiles.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace cart {

namespace {

OsFiles realFiles;
OsFiles* installed = &realFiles;

} // namespace

int OsFiles::Open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}
ssize_t OsFiles::Read(int fd, void* buffer, size_t count) {
    return ::read(fd, buffer, count);
}
ssize_t OsFiles::Write(int fd, const void* bytes, size_t count) {
    return ::write(fd, bytes, count);
}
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
int OsFiles::Rename(const char* from, const char* to) {
    return ::rename(from, to);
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
