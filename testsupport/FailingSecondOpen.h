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
        return SecondFails() ? -1 : OsFiles::OpenAt(folder, name, flags, mode);
    }
    int OpenAt2(int folder, const char* path, int flags, std::uint64_t resolve) override {
        return SecondFails() ? -1 : OsFiles::OpenAt2(folder, path, flags, resolve);
    }

  private:
    bool SecondFails() {
        if (++opens_ == 2) {
            errno = EIO;
            return true;
        }
        return false;
    }

    int opens_ = 0;
};

} // namespace cart::testing
