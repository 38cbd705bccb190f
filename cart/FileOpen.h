#pragma once

// The ways that loading and saving open a file, each with the flags it needs
// and its failure raised as CartIoError.

#include "File.h"

#include <optional>
#include <string>
#include <sys/types.h>

namespace cart {

// Opens a regular file for reading; anything else (a folder, a FIFO, a device)
// is refused without blocking on it.
File OpenCartForReading(const std::string& path);
// The same for the entry name of the folder open in folderFd, however long the
// folder's own path; failures are reported of name.
File OpenCartForReadingAt(int folderFd, const std::string& name);
// Creates or truncates path.
File CreateForWriting(const std::string& path);
// Opens an existing file for writing over it, neither creating nor truncating it.
File OpenForOverwriting(const std::string& path);
// Opens path for writing without writing, truncating or blocking on it, to read
// what it has: fails as a write to it would if the user may not write it.
File OpenToInspect(const std::string& path);
// Creates path, which must not exist, with mode less the umask.
File CreateNew(const std::string& path, mode_t mode);
// Creates a file in target's folder that has no name until LinkAs gives it
// one, and that vanishes if the process dies first; nothing where the file
// system or the system can't make one. Failures are reported of target.
std::optional<File> CreateUnnamed(const std::string& target, mode_t mode);
// Opens a folder, to sync the names in it.
File OpenFolder(const std::string& path);

} // namespace cart
