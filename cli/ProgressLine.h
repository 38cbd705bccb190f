#pragma once

// The progress line of a long check, on a terminal only.

#include <chrono>
#include <cstddef>

namespace cli {

// "Checked N of M carts" on standard error, redrawn in place, for a run that
// lasts longer than a second; nothing at all when standard error is not a terminal.
class ProgressLine {
  public:
    ProgressLine();
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Draws the counts, at most a few times a second.
    void Show(std::size_t done, std::size_t found);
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
