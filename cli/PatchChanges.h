#pragma once

// What a patch changed: a line for each header field whose bytes differ, and
// one for the file's length.

#include "CartImage.h"

#include <string>

namespace cli {

// "Mapper: ROM ONLY ($00) -> MBC5+RAM+BATTERY ($1B)\n", one a field whose
// bytes differ between the two carts' images, in the header's order; texts
// from the cart quoted as QuotedText shows them. Then, where a pad made the
// file longer, "File length: 40000 -> 65536 bytes\n".
std::string ChangedFieldLines(const cart::CartState& before, const cart::CartState& after);

} // namespace cli
