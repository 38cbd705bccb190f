#pragma once

// The progress line of a long check, on a terminal only.

#include "CartFiles.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace cli {

// How far a check has come: the carts with a result of those found, and the
// bytes read of the carts being read now.
struct CheckProgress {
    std::size_t done = 0;
    std::size_t found = 0;
    std::uint64_t bytesRead = 0;
    std::uint64_t bytesToRead = 0;
};

// What one job has read of the cart it reads, as the core's read tells it.
class JobBytes {
  public:
    // Counts what a read tells; the job's own till Clear().
    cart::Progress Counter();
    void Clear();
    void AddTo(CheckProgress& progress) const;

  private:
    std::atomic<std::uint64_t> read_{0};
    std::atomic<std::uint64_t> toRead_{0};
};

// "Checked N of M carts", and while large carts are read, ", 1.2 of 4.0 GB" of them.
std::string ProgressText(const CheckProgress& progress);

// The progress line on standard error, redrawn in place, for a run that lasts
// longer than a second; nothing at all when standard error is not a terminal.
class ProgressLine {
  public:
    ProgressLine();
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Whether the line is drawn at all, so that nobody counts bytes for nothing.
    bool OnTerminal() const { return onTerminal_; }
    // Draws the counts that progress gives, at most a few times a second; asks
    // for them only then.
    void Show(const std::function<CheckProgress()>& progress);
    // Takes the line away, so that other output can stand in its place.
    void Clear();

  private:
    using Clock = std::chrono::steady_clock;
    bool onTerminal_;
    bool shown_ = false;
    Clock::time_point start_ = Clock::now();
    Clock::time_point drawn_{};
};

} // namespace cli
