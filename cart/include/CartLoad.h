#pragma once

#include "CartImage.h"

#include <string>

namespace cart {

// Reads the cart at path into cart in one pass through one open file: the
// first block as the image (zero-filled when the file is shorter), the sum of
// the bytes after it and the length of the whole. A failed read leaves cart as it was.
void ReadCart(CartState& cart, const std::string& path);

} // namespace cart
