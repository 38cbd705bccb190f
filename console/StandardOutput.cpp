// Standard output checked at the end: what could not be written is a failure, not a success.

#include "StandardOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace console {

int FinishStandardOutput(std::string_view program, int status) {
    // std::cout writes straight into stdout's buffer: its flush is this one.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    int code = flushed ? 0 : errno;
    // An earlier write failed, and its bytes are gone with the reason.
    bool written = flushed && std::cout && !std::ferror(stdout);
    if (std::fclose(stdout) != 0 && written) {
        written = false;
        code = errno;
    }
    if (!written) {
        std::cerr << program
                  << ": standard output: " << (code != 0 ? std::strerror(code) : "write error")
                  << "\n";
        return 1;
    }
    return status;
}

} // namespace console
