#pragma once

// How a save reaches its destination, and what a file that replaces the
// destination must keep of it.

#include "File.h"
#include "Paths.h"

namespace cart {

// What the open file has that a replacement must keep.
FileMetadata ReadMetadata(const File& file);
// How a save reaches its destination, decided by what the walk found there.
enum class SaveMethod {
    // Nothing is there yet.
    Create,
    // A file that a new one, renamed over it, can stand in for.
    Replace,
    // Anything else, which only a write in place keeps as the user has it.
    InPlace,
    // The cart being read, which a new file can't stand in for: written in
    // place, untruncated, each block read before it is written over.
    Overwrite,
};
SaveMethod ChooseSaveMethod(const FoundPath& found, bool isSource);

} // namespace cart
