#pragma once

// The calls on a folder that the walk found: what a name in it holds now, the
// longest name it holds, a rename within it, the sync that makes its names
// durable, and the quiet removal of what a save left there.

#include "Paths.h"

#include <cstddef>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace cart {

// What found's name in its folder holds now, links not followed (followed for
// /proc's links to open files); false where it holds nothing.
bool StatusNow(const FoundPath& found, struct stat& status);
// The longest name that the folder may hold.
std::size_t LongestName(const Descriptor& folder);
// Renames from to to, both in folder; where noReplace, a file that to names
// by then is kept and the rename fails with EEXIST. Failures are reported of
// reported.
void RenameIn(const Descriptor& folder, const std::string& from, const std::string& to,
              bool noReplace, const std::string& reported);
// Makes the names in folder durable.
void SyncFolder(const Descriptor& folder, const std::string& reported);
void RemoveQuietly(const Descriptor& folder, const std::string& name) noexcept;
// Removes the user's own regular files in folder whose names match, where
// nobody holds their lock: what killed saves left, not the files of saves
// under way.
void RemoveLeftoversQuietly(const Descriptor& folder,
                            const std::function<bool(const std::string&)>& matches) noexcept;

} // namespace cart
