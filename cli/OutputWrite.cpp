// Writing to the output, and its failure told in the system's words.

#include "OutputWrite.h"

#include "IoErrorText.h"

#include <cerrno>

namespace cli {

void WriteOutput(std::ostream& out, std::string_view text, bool flush) {
    // A stream that writes through stdio fails with its write's errno set.
    errno = 0;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (flush) {
        out.flush();
    }
    if (!out) {
        const int code = errno;
        throw OutputError(code != 0 ? cart::ErrorCodeWords(code) : "write error");
    }
}

} // namespace cli
