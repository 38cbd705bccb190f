#pragma once

// Paths as loading and saving look them up: a path's parts, where its links
// lead, whether two name one file, and the names in a folder.

#include "File.h"

#include <cstddef>
#include <functional>
#include <string>

namespace cart {

// A path's last name and the folder that holds it ("." when the path names
// no folder); trailing slashes are left out.
struct PathParts {
    std::string folder;
    std::string name;
};
PathParts SplitPath(const std::string& path);

// Refuses a path that reaches its file through a link that the kernel's rule
// for protected links would not follow: another user's link in a sticky
// world-writable folder (unless it is the folder owner's).
void RefuseUnprotectedLinks(const std::string& path);
// The longest name that the folder may hold.
std::size_t LongestName(const std::string& folder);
// Whether path names the file that is open in file.
bool IsSameFile(const File& file, const std::string& path);
// Whether two open files are one.
bool IsSameFile(const File& one, const File& other);
// The path with every link, "." and ".." resolved.
std::string CanonicalPath(const std::string& path);
// Renames from over to, and makes the rename itself durable.
void ReplaceFile(const std::string& from, const std::string& to);
// Makes the names in path's folder durable.
void SyncFolderOf(const std::string& path);
void RemoveFileQuietly(const std::string& path) noexcept;
// Removes the user's own regular files in folder whose names match.
void RemoveOwnFilesQuietly(const std::string& folder,
                           const std::function<bool(const std::string&)>& matches) noexcept;

} // namespace cart
