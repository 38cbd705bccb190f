// One pass through an open cart file, block by block.

#include "CartPass.h"

namespace cart {

std::uint64_t PassLength(const File& file, const Progress& progress) {
    return progress ? static_cast<std::uint64_t>(file.Status().st_size) : 0;
}

} // namespace cart
