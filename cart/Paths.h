#pragma once

// Paths as loading and saving look them up: one name at a time from the
// descriptor of the folder that holds it, so that what was checked is what is
// used, links followed only by the kernel's rule for protected links, and a
// path of any length.

#include "File.h"

#include <string>
#include <sys/stat.h>

namespace cart {

// A descriptor closed quietly when it goes out of scope: an O_PATH one, a
// place in the tree to look names up from, or a second one of an open file
// that keeps its lock.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept;
    ~Descriptor();
    int Fd() const { return fd_; }

  private:
    int fd_ = -1;
};

// Where a path leads: the folder that holds its last name, and what that
// name holds, if anything.
struct FoundPath {
    std::string path; // as given, for messages
    Descriptor folder;
    // The last name, links followed; "." or ".." where the path ends in one.
    std::string name;
    bool exists = false;
    struct stat status {}; // of what name holds, where it exists
    // The name is /proc's link to an open file (/dev/stdin, /dev/fd/3), which
    // only the kernel can follow: what it names has no folder of its own.
    bool throughOpenFile = false;
};

// Follows path from the working folder, or the root, one name at a time, and
// refuses a link that the kernel's rule for protected links would not follow:
// another user's link in a sticky world-writable folder (unless it is the
// folder owner's), kept even where the system has the rule switched off. Fails
// as an open would where the path can't lead anywhere.
FoundPath FindPath(const std::string& path);

// Refuses link, found in folder, where the kernel's rule for protected links
// would not follow it (see FindPath); path names it in the message.
void RefuseUnprotectedLink(int folder, const struct stat& link, const std::string& path);

// The same, with the last name opened with flags (O_RDONLY and the like),
// never through a link: the lookup and the open are one step. Where the name
// holds nothing, fails as the open would.
File OpenPath(const std::string& path, int flags, FoundPath& found);

} // namespace cart
