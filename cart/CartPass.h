#pragma once

// One pass through an open cart file, block by block, as loading and saving
// make it: the blocks after the first summed and counted, and told to progress.

#include "CartFiles.h"
#include "CartImage.h"
#include "File.h"

#include <array>
#include <cstdint>

namespace cart {

// Files move in blocks of the image's size through one fixed buffer.
using Block = std::array<std::uint8_t, ImageSize>;

// The bytes a pass over file counts up to, for its progress, if anyone is told.
std::uint64_t PassLength(const File& file, const Progress& progress);

struct RestOfFile {
    std::uint16_t sum = 0;
    std::uint64_t length = 0;
};

} // namespace cart
