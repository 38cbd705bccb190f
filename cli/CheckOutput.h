#pragma once

// What one cart's check writes, as text or as a JSON line, and the summary of a run.

#include "CartImage.h"
#include "CheckCommand.h"

#include <array>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

namespace cli {

// What a cart counts as in the summary, in its order, and a folder that could not be read.
enum class Outcome { Starts, StartsWithWarnings, WillNotStart, Unreadable, FolderUnreadable };

// How many carts of a run came to each outcome.
class OutcomeCounts {
  public:
    void Count(Outcome outcome) { ++counts_[static_cast<std::size_t>(outcome)]; }
    std::size_t operator[](Outcome outcome) const {
        return counts_[static_cast<std::size_t>(outcome)];
    }

  private:
    std::array<std::size_t, static_cast<std::size_t>(Outcome::FolderUnreadable) + 1> counts_{};
};

// A checked cart's outcome and the lines that tell of it.
struct CheckResult {
    Outcome outcome = Outcome::Unreadable;
    std::string text;
};

// Reads a cart with read and checks it, and tells of it as the cart at path in
// the options' form; a cart that can't be read is a result too.
CheckResult CheckCartAt(const std::string& path, const std::function<cart::CartState()>& read,
                        const CheckOptions& options);

// A folder at path that could not be read, and the message why.
CheckResult UnreadableFolderResult(const std::string& path, const std::string& message,
                                   const CheckOptions& options);

// Writes a result to out; raises OutputError where out fails, which ends the run.
void WriteResult(std::ostream& out, const CheckResult& result);

// "N carts: ... start, ... could not be read", one line, and after it, where
// there are any, "; N folders could not be read".
std::string SummaryText(const OutcomeCounts& counts);

} // namespace cli
