#pragma once

// The destination of a copy, written as the source is read: data as data, and a
// hole of the source kept a hole where the destination can have one.

#include "File.h"

#include <cstdint>
#include <optional>
#include <span>

namespace cart {

// Writes what a pass over the source gives on, in order, from the destination's
// position on. A hole is skipped over in a regular file, which Finish then
// makes as long as the copy, and written as zeros into anything else (a device
// could hold other bytes where nothing is written). Over the source itself a
// hole is already one, and is left as it is.
class CopyOutput {
  public:
    CopyOutput(File& destination, bool overSource) : file_(destination), overSource_(overSource) {}

    void Write(std::span<const std::uint8_t> bytes);
    void Hole(std::uint64_t length);
    // Zeros past the end of the source, as a hole is given: over the source
    // too, which Finish then makes longer.
    void ZerosPastSource(std::uint64_t length);
    // Once all is given: the length of the copy, where it ends in a hole.
    void Finish();

  private:
    File& file_;
    bool overSource_;
    // Looked up at the first hole: most carts have none.
    std::optional<bool> regular_;
    // Where the copy has come to, and how much of that is a hole not yet skipped over.
    std::uint64_t end_ = 0;
    std::uint64_t skipped_ = 0;
    bool pastSource_ = false;
};

} // namespace cart
