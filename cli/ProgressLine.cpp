// The progress line of a long check, drawn and cleared on standard error.

#include "ProgressLine.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace cli {

namespace {

constexpr std::chrono::seconds QuietTime{1};
constexpr std::chrono::milliseconds RedrawTime{250};
// Back to the start of the line, and clear it.
constexpr const char* ClearLine = "\r\033[K";

} // namespace

ProgressLine::ProgressLine() : onTerminal_(::isatty(STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine() {
    Clear();
}

void ProgressLine::Show(std::size_t done, std::size_t found) {
    const Clock::time_point now = Clock::now();
    if (!onTerminal_ || now - start_ < QuietTime || now - drawn_ < RedrawTime) {
        return;
    }
    drawn_ = now;
    shown_ = true;
    const std::string line = std::string(ClearLine) + "Checked " + std::to_string(done) + " of " +
                             std::to_string(found) + " carts";
    // Decoration only: a terminal that takes no more is not worth an error.
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void ProgressLine::Clear() {
    if (shown_) {
        std::fputs(ClearLine, stderr);
        std::fflush(stderr);
        shown_ = false;
    }
}

} // namespace cli
