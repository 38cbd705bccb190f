#pragma once

// How a save reaches its destination, and what a file that replaces the
// destination must keep of it.

#include "File.h"

#include <string>

namespace cart {

// What the file at path has that a replacement must keep; fails as a write to
// it would if the user may not write it.
FileMetadata ReadMetadata(const std::string& path);
// How a save reaches its destination, decided by looking the destination up.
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
SaveMethod ChooseSaveMethod(const std::string& path, bool isSource);

} // namespace cart
