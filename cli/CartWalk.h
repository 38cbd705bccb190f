#pragma once

// The carts and folders that a folder holds, as a check walks them: each
// folder opened from its parent's descriptor, so that no path is too long.

#include <string>
#include <utility>
#include <vector>

namespace cli {

// A folder's open descriptor, closed when it goes out of scope.
class FolderDescriptor {
  public:
    FolderDescriptor() = default;
    explicit FolderDescriptor(int fd) : fd_(fd) {}
    FolderDescriptor(FolderDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FolderDescriptor& operator=(FolderDescriptor&& other) noexcept;
    ~FolderDescriptor() { Close(); }

    int Get() const { return fd_; }
    void Close() noexcept;

  private:
    int fd_ = -1;
};

// A cart to check or a folder to walk, as a folder lists it.
struct WalkEntry {
    bool folder;
    std::string name;
};

// A folder's carts and folders by the bytes of their names (links to folders
// are not followed), and the folder left open for them to be opened from; or,
// where it can't be read, the message why.
struct FolderListing {
    FolderDescriptor folder;
    std::vector<WalkEntry> entries;
    std::string error;
};

// Whether a path the user gave is a folder to walk; anything else is a cart,
// even a link or a file with another ending: the user named it.
bool IsFolderToWalk(const std::string& path);

// Where the descriptors or the memory to list a folder run out, the two raise
// RunFailure and std::bad_alloc: the folder is not at fault.

// The folder at a path the user gave, links followed.
FolderListing ListGivenFolder(const std::string& path);
// The folder called name in the folder open in parentFd, not followed where it
// has become a link since it was listed; path is its whole path, for messages.
FolderListing ListFolderAt(int parentFd, const std::string& name, const std::string& path);

} // namespace cli
