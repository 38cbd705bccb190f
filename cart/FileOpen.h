#pragma once

// The ways that loading and saving open a file, each with the flags it needs
// and its failure raised as CartIoError: a path through the walk, or a name in
// a folder that the walk found.

#include "File.h"
#include "Paths.h"

#include <optional>
#include <string>
#include <sys/types.h>

namespace cart {

// Opens a regular file for reading; anything else (a folder, a FIFO, a device)
// is refused without blocking on it. found tells where it lies.
File OpenCartForReading(const std::string& path, FoundPath& found);
File OpenCartForReading(const std::string& path);
// Opens what found names with flags, never through a link (but /proc's to an
// open file); CartChanged where the name holds another file by now.
File OpenFound(const FoundPath& found, int flags);
// For writing, without writing, truncating or blocking on it: fails as a
// write to it would if the user may not write it.
File OpenToInspect(const FoundPath& found);
// For writing through, truncated: a device, a FIFO, what only a write reaches.
File OpenToWriteThrough(const FoundPath& found);
// Creates name in folder, which must not exist, with mode less the umask.
// Failures are reported of reported, as all of the calls below.
File CreateNew(const Descriptor& folder, const std::string& name, mode_t mode,
               const std::string& reported);
// Creates a file in folder that has no name until LinkAs gives it one, and
// that vanishes if the process dies first; nothing where the file system or
// the system can't make one.
std::optional<File> CreateUnnamed(const Descriptor& folder, mode_t mode,
                                  const std::string& reported);
// Opens name in folder, the save's own file, to read it back.
File OpenOwnForReading(const Descriptor& folder, const std::string& name,
                       const std::string& reported);
// The same for the entry name of the folder open in folderFd, however long the
// folder's own path; a link there is followed only where the rule for
// protected links lets it be. Failures are reported of name.
File OpenCartForReadingAt(int folderFd, const std::string& name);
// Opens a folder, to sync the names in it.
File OpenFolder(const Descriptor& folder, const std::string& reported);

} // namespace cart
