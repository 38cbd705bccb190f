// One pass through an open cart file, block by block: the one loop that reads,
// sums and counts a cart's rest.

#include "CartPass.h"

#include "CheckValues.h"

namespace cart {

PassProgress ProgressOfPass(const File& file, const Progress& progress, bool cancellable) {
    return {progress, progress ? static_cast<std::uint64_t>(file.Status().st_size) : 0,
            cancellable};
}

RestOfFile ReadRest(File& file, Block& buffer, std::uint64_t length, const PassProgress& told,
                    const BlockSink& each) {
    RestOfFile rest{0, length};
    std::size_t n;
    while ((n = file.Read(buffer)) > 0) {
        const std::span<const std::uint8_t> block(buffer.data(), n);
        if (each) {
            each(block);
        }
        rest.sum += SumBytes(block);
        rest.length += n;
        if (told.progress) {
            told.progress(rest.length, told.total, told.cancellable);
        }
    }
    return rest;
}

} // namespace cart
