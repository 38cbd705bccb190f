#pragma once

// File calls whose second open fails, for the tests of a load that fails half-way.

#include "OsFiles.h"

#include <cerrno>

namespace cart::testing {

// The second open of a load, which sums the rest of the file, fails: the image
// is then the new cart's while the sum and length are still the previous one's.
class FailingSecondOpen : public OsFiles {
  public:
    int OpenAt(int folder, const char* name, int flags, mode_t mode) override {
        if (++opens_ == 2) {
            errno = EIO;
            return -1;
        }
        return OsFiles::OpenAt(folder, name, flags, mode);
    }

  private:
    int opens_ = 0;
};

} // namespace cart::testing
