#include "CartLoad.h"

#include "CheckValues.h"
#include "FileOpen.h"

namespace cart {

CartState ReadCart(const std::string& path) {
    File file = OpenCartForReading(path);
    // Filled where it will be returned: a check of thousands of carts copies no image.
    CartState read;
    read.CartLoaded = true;
    read.FileLength = file.Read(read.CartImage);
    // The rest moves through one block; only its sum is kept.
    Image block;
    std::size_t n;
    while ((n = file.Read(block)) > 0) {
        read.RestSum += SumBytes(std::span(block.data(), n));
        read.FileLength += n;
    }
    file.Close();
    return read;
}

} // namespace cart
