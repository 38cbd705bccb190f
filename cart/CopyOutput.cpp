// Writing a copy so that a sparse cart stays sparse: holes skipped over where
// the destination can have them, zeros written where it can't.

#include "CopyOutput.h"

#include "CartImage.h"

#include <algorithm>
#include <array>
#include <sys/stat.h>

namespace cart {

namespace {

constexpr std::array<std::uint8_t, ImageSize> Zeros{};

} // namespace

void CopyOutput::Write(std::span<const std::uint8_t> bytes) {
    // One move over the whole hole, however many stretches it came in.
    if (skipped_ > 0) {
        file_.SkipAhead(skipped_);
        skipped_ = 0;
    }
    file_.Write(bytes);
    end_ += bytes.size();
}

void CopyOutput::Hole(std::uint64_t length) {
    if (!overSource_ && !regular_) {
        // A stream may stand anywhere in its file, or append: only a write
        // puts bytes where they belong there.
        regular_ = !file_.IsStream() && S_ISREG(file_.Status().st_mode);
    }
    if (overSource_ || *regular_) {
        skipped_ += length;
        end_ += length;
        return;
    }
    while (length > 0) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(length, Zeros.size()));
        Write(std::span(Zeros.data(), n));
        length -= n;
    }
}

void CopyOutput::ZerosPastSource(std::uint64_t length) {
    pastSource_ = true;
    Hole(length);
}

void CopyOutput::Finish() {
    if (skipped_ > 0 && (!overSource_ || pastSource_)) {
        file_.Truncate(end_);
    }
    skipped_ = 0;
}

} // namespace cart
