#pragma once

// A file system that makes no unnamed files (FAT, SD cards), so that saves go
// through named temporary files.

#include "OsFiles.h"

#include <cerrno>
#include <fcntl.h>

namespace cart::testing {

class NoUnnamedFiles : public OsFiles {
  public:
    int OpenAt(int folder, const char* name, int flags, mode_t mode) override {
        if ((flags & O_TMPFILE) == O_TMPFILE) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return OsFiles::OpenAt(folder, name, flags, mode);
    }
};

} // namespace cart::testing
