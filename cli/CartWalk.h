#pragma once

#include <string>
#include <vector>

// What a walk meets at one place in its order: a cart to check, a folder to
// walk in its place, or a folder that could not be read, with its message.
struct WalkEntry {
    enum class Kind { Cart, Folder, Unreadable };
    Kind kind;
    std::string path;
    std::string error;
};

// A path the user gave: a folder is walked, anything else is a cart, even a
// link or a file with another ending (the user named it).
WalkEntry GivenEntry(const std::string& path);

// A folder's carts and folders, by the bytes of their names; links to folders
// are not followed. A folder that can't be read gives one Unreadable entry.
std::vector<WalkEntry> ListFolder(const std::string& folder);
