#pragma once

// The OS's file calls that move a cart's bytes or what a file keeps: openat,
// openat2, pread, write, pwrite, lseek, ftruncate, close, fstat, fsync, fchmod, fchown,
// the extended attribute calls, flock, linkat and renameat go through the one
// installed OsFiles, so that tests can make any single one of them fail.
// Looking a path up (the walk's O_PATH opens, fstat of what they open,
// fstatat, readlinkat, faccessat, fstatfs, fpathconf), which decides how a
// save goes before any of them, the second descriptor that keeps a temporary
// file's lock, and the quiet removal of a temporary file or of what a killed
// save left do not.

#include <cstdint>
#include <sys/stat.h>
#include <sys/types.h>

namespace cart {

// Each call returns what its POSIX namesake returns and sets errno the same way.
class OsFiles {
  public:
    virtual ~OsFiles() = default;
    virtual int OpenAt(int folder, const char* name, int flags, mode_t mode);
    // openat2, which glibc may lack: resolve is its RESOLVE_ flags.
    virtual int OpenAt2(int folder, const char* path, int flags, std::uint64_t resolve);
    virtual ssize_t ReadAt(int fd, void* buffer, size_t count, off_t offset);
    virtual ssize_t Write(int fd, const void* bytes, size_t count);
    virtual ssize_t WriteAt(int fd, const void* bytes, size_t count, off_t offset);
    virtual off_t Seek(int fd, off_t offset, int whence);
    virtual int Truncate(int fd, off_t length);
    virtual int Close(int fd);
    virtual int Status(int fd, struct stat* status);
    virtual int Sync(int fd);
    virtual int SetMode(int fd, mode_t mode);
    virtual int SetOwner(int fd, uid_t owner, gid_t group);
    virtual ssize_t ListAttributes(int fd, char* names, size_t size);
    virtual ssize_t GetAttribute(int fd, const char* name, void* value, size_t size);
    virtual int SetAttribute(int fd, const char* name, const void* value, size_t size);
    virtual int RemoveAttribute(int fd, const char* name);
    // flock: an advisory lock on the open file.
    virtual int Lock(int fd, int operation);
    // Gives the unnamed (O_TMPFILE) file open in fd the name in folder, which
    // must not exist.
    virtual int Link(int fd, int folder, const char* name);
    // renameat2: flags 0 or RENAME_NOREPLACE.
    virtual int RenameAt(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned flags);
};

OsFiles& InstalledOsFiles();

// Installs files for as long as it lives; for tests.
class ScopedOsFiles {
  public:
    explicit ScopedOsFiles(OsFiles& files);
    ~ScopedOsFiles();
    ScopedOsFiles(const ScopedOsFiles&) = delete;
    ScopedOsFiles& operator=(const ScopedOsFiles&) = delete;

  private:
    OsFiles* previous_;
};

} // namespace cart
