// The padding that a save writes after the source's rest: its bytes, their
// sum, and the blocks they go out in.

#include "CopyPadding.h"

#include "CartPadding.h"

#include <algorithm>

namespace cart {

RestOfFile PaddedRest(const CartState& saved, RestOfFile rest) {
    if (!saved.Pad || rest.length >= saved.FileLength) {
        return rest;
    }
    const std::uint64_t fillFrom = std::max<std::uint64_t>(rest.length, ImageSize);
    if (saved.FileLength > fillFrom) {
        rest.sum = static_cast<std::uint16_t>(
            rest.sum + FillSum(saved.FileLength - fillFrom, saved.Pad->Fill));
    }
    rest.length = saved.FileLength;
    return rest;
}

void WritePadding(const CartState& saved, CopyOutput& out, std::uint64_t from,
                  const PassProgress& told, const std::function<void()>& stopIfSignalled) {
    const std::uint64_t end = saved.FileLength;
    if (from < ImageSize) {
        const std::size_t upTo = static_cast<std::size_t>(std::min<std::uint64_t>(end, ImageSize));
        out.Write(std::span(saved.CartImage.data() + from, upTo - from));
        from = upTo;
    }
    Block block;
    block.fill(saved.Pad->Fill);
    while (from < end) {
        stopIfSignalled();
        // Up to the next block's start first, so that the writes after it
        // cover whole pages, as a copy's do.
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>(end - from, block.size() - from % block.size()));
        if (saved.Pad->Fill == 0) {
            out.ZerosPastSource(n);
        } else {
            out.Write(std::span(block.data(), n));
        }
        from += n;
        if (told.progress) {
            told.progress(from, told.total, told.cancellable);
        }
    }
}

} // namespace cart
