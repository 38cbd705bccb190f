#pragma once

// What a patch changed: a line for each header field whose bytes differ.

#include "CartImage.h"

#include <string>

namespace cli {

// "Mapper: ROM ONLY ($00) -> MBC5+RAM+BATTERY ($1B)\n", one a field whose
// bytes differ between the two images, in the header's order; texts from the
// cart quoted as QuotedText shows them.
std::string ChangedFieldLines(const cart::Image& before, const cart::Image& after);

} // namespace cli
