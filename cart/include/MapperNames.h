#pragma once

// A mapper named as a user types it, read against the mapper table.

#include <cstdint>
#include <string>

namespace cart {

// The code of the mapper that text names: case-insensitive, '_' for a blank,
// blanks around '+', the parts after the mapper in any order ("mbc5+ram+battery",
// "MBC5 + BATTERY + RAM", "ROM_ONLY", "TAMA5"). Fails for a name that no row
// has, with the names nearest to it.
std::uint8_t MapperFromName(const std::string& text);

// Every name that MapperFromName reads, one a line, with its code.
std::string MapperNamesText();

} // namespace cart
