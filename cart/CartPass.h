#pragma once

// One pass through an open cart file, block by block, as loading and saving
// make it: the blocks summed and counted, each told to progress and given on,
// the holes of a sparse file counted without being read, and nothing read past
// the length that the file had as the pass began.

#include "CartFiles.h"
#include "CartImage.h"
#include "File.h"
#include "Paths.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace cart {

// No cart is longer: the largest ROM size code is 8 MiB, so this leaves room for
// any overdump, while a file past it (a huge sparse file, a device's image) is
// refused before any of it is read.
inline constexpr std::uint64_t LargestCartFile = std::uint64_t{1} << 30;

// The length that a pass over file keeps to: fstat's, taken the first time it is
// asked (File::FixedLength). A file longer than any cart is refused.
std::uint64_t CartLengthOf(File& file);

// Opens the cart at path and takes its length now (see CartLengthOf); a file
// that gives more bytes than that, as /proc files do, is refused. found tells
// where the path led.
File OpenCart(const std::string& path, FoundPath& found);
File OpenCart(const std::string& path);
// The same for the entry name of the folder open in folderFd.
File OpenCartAt(int folderFd, const std::string& name);

// Files move in blocks of the image's size through one fixed buffer.
using Block = std::array<std::uint8_t, ImageSize>;

// Reads the file's first bytes into buffer, no more than its length; returns the
// count read.
std::size_t ReadHead(File& file, std::span<std::uint8_t> buffer);

// Whom a pass tells how far it has come: progress, if anyone, with the length
// the file had as the pass began, and whether the work may still be stopped.
struct PassProgress {
    Progress progress;
    std::uint64_t total = 0;
    bool cancellable = false;
};
PassProgress ProgressOfPass(File& file, const Progress& progress, bool cancellable);

// What a pass read: the sum of the bytes it read after the first `length`,
// wrapping at 16 bits, and the length of the whole.
struct RestOfFile {
    std::uint16_t sum = 0;
    std::uint64_t length = 0;
};

using BlockSink = std::function<void(std::span<const std::uint8_t>)>;
// Given the length of a stretch of a hole, at most a block long.
using HoleSink = std::function<void(std::uint64_t)>;

// Reads file on to its length through buffer, after the `length` bytes of it
// that were read already: each block of data goes to each (where given) and
// into the sum, each stretch of a hole to eachHole, and told hears of the
// length so far after each. A file that ends early ends the pass; one that
// gives bytes past its length is refused.
RestOfFile ReadRest(File& file, Block& buffer, std::uint64_t length, const PassProgress& told,
                    const BlockSink& each = {}, const HoleSink& eachHole = {});

// The open cart read whole, from its first byte: the first block as the
// image (zero-filled when the file is shorter), the sum of the bytes after it
// and the length of the whole.
CartState ReadOpenCart(File& file, const Progress& progress = {});

} // namespace cart
