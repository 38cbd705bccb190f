#pragma once

// One pass through an open cart file, block by block, as loading and saving
// make it: the blocks summed and counted, each told to progress and given on.

#include "CartFiles.h"
#include "CartImage.h"
#include "File.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace cart {

// Files move in blocks of the image's size through one fixed buffer.
using Block = std::array<std::uint8_t, ImageSize>;

// Whom a pass tells how far it has come: progress, if anyone, with the length
// the file had as the pass began, and whether the work may still be stopped.
struct PassProgress {
    Progress progress;
    std::uint64_t total = 0;
    bool cancellable = false;
};
// Looks the file's length up only where someone is told.
PassProgress ProgressOfPass(const File& file, const Progress& progress, bool cancellable);

// What a pass read: the sum of the bytes it read after the first `length`,
// wrapping at 16 bits, and the length of the whole.
struct RestOfFile {
    std::uint16_t sum = 0;
    std::uint64_t length = 0;
};

using BlockSink = std::function<void(std::span<const std::uint8_t>)>;

// Reads file on to its end through buffer, after the `length` bytes of it that
// were read already: each block goes to each (where given) and into the sum,
// and told hears of the length so far.
RestOfFile ReadRest(File& file, Block& buffer, std::uint64_t length, const PassProgress& told,
                    const BlockSink& each = {});

// The open cart read from where it stands to its end: the first block as the
// image (zero-filled when the file is shorter), the sum of the bytes after it
// and the length of the whole.
CartState ReadOpenCart(File& file);

} // namespace cart
