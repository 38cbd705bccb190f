#pragma once

// The ways a save writes: into a destination held by SaveTarget in the way
// that keeps what it has, or onto standard output.

#include "CartFiles.h"
#include "File.h"
#include "SaveTarget.h"

#include <string>

namespace cart {

// Writes the image, then the source's bytes after its first block, then any
// pending pad, to the target in the way that keeps what it has; saved is left
// describing the file written, its pad still pending unless the target is the
// source. The source is read from where it stands (its start).
void SaveByMethod(CartState& saved, File& source, SaveTarget& target, const Progress& progress);

// The same onto the process's own standard output, where it stands: nothing
// truncated or made, and no stopping part-way.
void SaveToStandardOutput(CartState& saved, File& source, const std::string& destination,
                          const Progress& progress);

} // namespace cart
