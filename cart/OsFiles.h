#pragma once

// The OS's file calls that move a cart's bytes or what a file keeps: open,
// openat, read, write, pwrite, close, fstat, fsync, fchmod, fchown, the extended
// attribute calls, linkat and rename go through the one installed OsFiles, so that tests
// can make any single one of them fail. Looking a path up (stat, lstat,
// realpath, faccessat, readlink, a folder's listing), which decides how a save
// goes before any of them, and the quiet removal of a temporary file do not.

#include <sys/stat.h>
#include <sys/types.h>

namespace cart {

// Each call returns what its POSIX namesake returns and sets errno the same way.
class OsFiles {
  public:
    virtual ~OsFiles() = default;
    virtual int Open(const char* path, int flags, mode_t mode);
    virtual int OpenAt(int folderFd, const char* name, int flags, mode_t mode);
    virtual ssize_t Read(int fd, void* buffer, size_t count);
    virtual ssize_t Write(int fd, const void* bytes, size_t count);
    virtual ssize_t WriteAt(int fd, const void* bytes, size_t count, off_t offset);
    virtual int Close(int fd);
    virtual int Status(int fd, struct stat* status);
    virtual int Sync(int fd);
    virtual int SetMode(int fd, mode_t mode);
    virtual int SetOwner(int fd, uid_t owner, gid_t group);
    virtual ssize_t ListAttributes(int fd, char* names, size_t size);
    virtual ssize_t GetAttribute(int fd, const char* name, void* value, size_t size);
    virtual int SetAttribute(int fd, const char* name, const void* value, size_t size);
    virtual int RemoveAttribute(int fd, const char* name);
    // Gives the unnamed (O_TMPFILE) file open in fd the name to, which must not exist.
    virtual int Link(int fd, const char* to);
    virtual int Rename(const char* from, const char* to);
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
