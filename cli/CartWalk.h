#pragma once

// The carts and folders that a folder holds, as a check walks them.

#include <string>
#include <vector>

namespace cli {

// A cart to check or a folder to walk, as a folder lists it.
struct WalkEntry {
    bool folder;
    std::string name;
};

// A folder's carts and folders by the bytes of their names (links to folders
// are not followed), or, where it can't be read, the message why.
struct FolderListing {
    std::vector<WalkEntry> entries;
    std::string error;
};

// Whether a path the user gave is a folder to walk; anything else is a cart,
// even a link or a file with another ending: the user named it.
bool IsFolderToWalk(const std::string& path);

FolderListing ListFolder(const std::string& folder);

// The path of an entry that ListFolder gave for folder.
std::string EntryPath(const std::string& folder, const std::string& name);

} // namespace cli
