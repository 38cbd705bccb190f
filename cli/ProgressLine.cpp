// The progress line of a long check, drawn and cleared on standard error.

#include "ProgressLine.h"

#include <cstdio>
#include <unistd.h>

namespace cli {

namespace {

constexpr std::chrono::seconds QuietTime{1};
constexpr std::chrono::milliseconds RedrawTime{250};
// Back to the start of the line, and clear it.
constexpr const char* ClearLine = "\r\033[K";

// Carts being read that hold this much take a second or more on a slow disk:
// their bytes are worth telling.
constexpr std::uint64_t LargeBytes = std::uint64_t{128} << 20;
constexpr std::uint64_t MB = std::uint64_t{1} << 20;
constexpr std::uint64_t GB = std::uint64_t{1} << 30;

// In GB to a tenth, or in whole MB; rounded down, so that a cart shows its whole
// only once it is read.
std::string Amount(std::uint64_t bytes, bool inGB) {
    if (!inGB) {
        return std::to_string(bytes / MB);
    }
    const std::uint64_t tenths = bytes / GB * 10 + bytes % GB * 10 / GB;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

} // namespace

cart::Progress JobBytes::Counter() {
    return [this](std::uint64_t done, std::uint64_t total, bool) {
        read_.store(done, std::memory_order_relaxed);
        toRead_.store(total, std::memory_order_relaxed);
    };
}

void JobBytes::Clear() {
    read_ = 0;
    toRead_ = 0;
}

void JobBytes::AddTo(CheckProgress& progress) const {
    progress.bytesRead += read_.load(std::memory_order_relaxed);
    progress.bytesToRead += toRead_.load(std::memory_order_relaxed);
}

std::string ProgressText(const CheckProgress& progress) {
    std::string text = "Checked " + std::to_string(progress.done) + " of " +
                       std::to_string(progress.found) + " carts";
    if (progress.bytesToRead >= LargeBytes) {
        const bool inGB = progress.bytesToRead >= GB;
        text += ", " + Amount(progress.bytesRead, inGB) + " of " +
                Amount(progress.bytesToRead, inGB) + (inGB ? " GB" : " MB");
    }
    return text;
}

ProgressLine::ProgressLine() : onTerminal_(::isatty(STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine() {
    Clear();
}

void ProgressLine::Show(const std::function<CheckProgress()>& progress) {
    const Clock::time_point now = Clock::now();
    if (!onTerminal_ || now - start_ < QuietTime || now - drawn_ < RedrawTime) {
        return;
    }
    drawn_ = now;
    shown_ = true;
    const std::string line = ClearLine + ProgressText(progress());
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
