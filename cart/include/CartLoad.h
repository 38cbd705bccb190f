#pragma once

// A cart read in one pass, for callers without fields.

#include "CartFiles.h"
#include "CartImage.h"

#include <string>

namespace cart {

// The cart at path, read in one pass through one open file: the first block as
// the image (zero-filled when the file is shorter), the sum of the bytes after
// it and the length of the whole. Progress, where given, hears of the bytes
// read so far, cancellable: CartCancelled from it ends the read. A file longer
// than any cart, or one that gives more bytes than its length, is refused.
CartState ReadCart(const std::string& path, const Progress& progress = {});
// The same for the entry name of the folder open in folderFd (not closed), so
// that a folder's carts are read however long its path; failures are told as
// ReadCart tells them.
CartState ReadCartAt(int folderFd, const std::string& name, const Progress& progress = {});

} // namespace cart
