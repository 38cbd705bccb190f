// One pass through an open cart file, block by block: the one loop that reads,
// sums and counts a cart's rest, stepping over its holes, and the limits on
// what it reads.

#include "CartPass.h"

#include "CartError.h"
#include "CheckValues.h"
#include "FileOpen.h"

#include <algorithm>

namespace cart {

namespace {

// /proc and /sys files are regular by fstat, with a length of 0 or 4096 that says
// nothing of what they give: /proc/self/pagemap gives gigabytes.
[[noreturn]] void RefuseAsNotRegular(const File& file) {
    throw CartError("'" + file.Path() + "' is not a regular cart file: it gives more bytes than " +
                    "its size");
}

// Refuses a file that has more to give at its end: one that has grown since its
// length was taken, or one whose length says nothing.
void ExpectEndAt(File& file, std::span<std::uint8_t> buffer, std::uint64_t end) {
    if (file.ReadAt(end, buffer) == 0) {
        return;
    }
    if (static_cast<std::uint64_t>(file.Status().st_size) > end) {
        throw CartError("'" + file.Path() + "' grew while it was read");
    }
    RefuseAsNotRegular(file);
}

} // namespace

std::uint64_t CartLengthOf(File& file) {
    const std::uint64_t length = file.FixedLength();
    if (length > LargestCartFile) {
        throw CartError("'" + file.Path() + "' is " + std::to_string(length) +
                        " bytes, larger than any cart");
    }
    return length;
}

File OpenCart(const std::string& path, FoundPath& found) {
    File file = OpenCartForReading(path, found);
    // A few bytes past the end tell a file whose length says nothing; a multiple
    // of 8, which /proc/self/pagemap reads in.
    std::array<std::uint8_t, 64> probe;
    ExpectEndAt(file, probe, CartLengthOf(file));
    return file;
}

File OpenCart(const std::string& path) {
    FoundPath found;
    return OpenCart(path, found);
}

File OpenCartAt(int folderFd, const std::string& name) {
    File file = OpenCartForReadingAt(folderFd, name);
    std::array<std::uint8_t, 64> probe;
    ExpectEndAt(file, probe, CartLengthOf(file));
    return file;
}

std::size_t ReadHead(File& file, std::span<std::uint8_t> buffer) {
    const std::uint64_t length = CartLengthOf(file);
    return file.ReadAt(
        0, buffer.first(static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length))));
}

PassProgress ProgressOfPass(File& file, const Progress& progress, bool cancellable) {
    return {progress, progress ? CartLengthOf(file) : 0, cancellable};
}

RestOfFile ReadRest(File& file, Block& buffer, std::uint64_t length, const PassProgress& told,
                    const BlockSink& each, const HoleSink& eachHole) {
    RestOfFile rest{0, length};
    const auto tell = [&] {
        if (told.progress) {
            told.progress(rest.length, told.total, told.cancellable);
        }
    };
    std::uint64_t end = CartLengthOf(file);
    while (rest.length < end) {
        // A hole, summed as the zeros it reads as, in stretches of a block, so
        // that progress and a stop come as often as in data.
        const std::optional<std::uint64_t> data = file.DataFrom(rest.length);
        if (!data) {
            // Only a hole left, unless the file has shrunk since its length was taken.
            const auto now = static_cast<std::uint64_t>(file.Status().st_size);
            end = std::min(end, std::max(rest.length, now));
        }
        const std::uint64_t holeEnd = std::min(data.value_or(end), end);
        while (rest.length < holeEnd) {
            const std::uint64_t stretch =
                std::min<std::uint64_t>(buffer.size(), holeEnd - rest.length);
            if (eachHole) {
                eachHole(stretch);
            }
            rest.length += stretch;
            tell();
        }
        if (rest.length == end) {
            break;
        }
        // The data up to the next hole. A hole just here means that the file
        // changed since the last look: the reads tell what it has.
        std::uint64_t dataEnd = std::min(file.HoleFrom(rest.length).value_or(end), end);
        if (dataEnd <= rest.length) {
            dataEnd = end;
        }
        while (rest.length < dataEnd) {
            const std::size_t n =
                file.ReadAt(rest.length, std::span(buffer.data(),
                                                   static_cast<std::size_t>(std::min<std::uint64_t>(
                                                       buffer.size(), dataEnd - rest.length))));
            if (n == 0) {
                // Shorter now than it was: the pass ends with the file.
                return rest;
            }
            const std::span<const std::uint8_t> block(buffer.data(), n);
            if (each) {
                each(block);
            }
            rest.sum += SumBytes(block);
            rest.length += n;
            tell();
        }
    }
    ExpectEndAt(file, buffer, end);
    return rest;
}

} // namespace cart
