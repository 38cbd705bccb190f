#pragma once

// The file calls that loading and saving need, each checked, with the OS's
// failures turned into CartIoError in one place.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace cart {

// A path's last name and the folder that holds it ("." when the path names
// no folder); trailing slashes are left out.
struct PathParts {
    std::string folder;
    std::string name;
};
PathParts SplitPath(const std::string& path);

[[noreturn]] void RaiseIoError(int code, const std::string& path);

// What a file that replaces another must have of it.
struct FileKeepings {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0; // all of the permission bits, set-id and sticky too
    // Name and value of each extended attribute; an ACL is one of them.
    std::vector<std::pair<std::string, std::string>> attributes;
};

// An open file descriptor, closed when it goes out of scope; Close() reports
// the failure of the close that the destructor would have to swallow.
class File {
  public:
    File(int descriptor, std::string path) : fd_(descriptor), path_(std::move(path)) {}
    File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }
    File& operator=(File&&) = delete;
    ~File();

    // Fills the buffer unless the file ends first; returns the count read.
    std::size_t Read(std::span<std::uint8_t> buffer);
    // Writes all of bytes, or fails.
    void Write(std::span<const std::uint8_t> bytes);
    // Writes all of bytes at offset, or fails; the file's position stays.
    void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    void Sync();
    // Sets the permissions exactly, whatever the umask.
    void SetMode(mode_t mode);
    // Gives the file the owner, group and attributes of keepings; false, with
    // some of them given, where the OS does not let this user give them.
    bool TakeOwnerAndAttributes(const FileKeepings& keepings);
    // Names a file made by CreateUnnamed; path must not exist.
    void LinkAs(const std::string& path);
    void Close();
    struct stat Status() const;
    // Name and value of each extended attribute.
    std::vector<std::pair<std::string, std::string>> Attributes() const;

  private:
    int fd_;
    std::string path_;
};

// Opens a regular file for reading; anything else (a folder, a FIFO, a device)
// is refused without blocking on it.
File OpenCartForReading(const std::string& path);
// Creates or truncates path.
File CreateForWriting(const std::string& path);
// Opens an existing file for writing over it, neither creating nor truncating it.
File OpenForOverwriting(const std::string& path);
// Creates path, which must not exist, with mode less the umask.
File CreateNew(const std::string& path, mode_t mode);
// Creates a file in target's folder that has no name until LinkAs gives it
// one, and that vanishes if the process dies first; nothing where the file
// system or the system can't make one. Failures are reported of target.
std::optional<File> CreateUnnamed(const std::string& target, mode_t mode);
// What the file at path has that a replacement must keep; fails as a write to
// it would if the user may not write it.
FileKeepings ReadKeepings(const std::string& path);
// How a save reaches its destination, decided by looking the destination up.
enum class SaveWay {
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
SaveWay WayToSave(const std::string& path, bool isSource);
// Refuses a path that reaches its file through a link that the kernel's rule
// for protected links would not follow: another user's link in a sticky
// world-writable folder (unless it is the folder owner's).
void RefuseUnprotectedLinks(const std::string& path);
// The longest name that the folder may hold.
std::size_t LongestName(const std::string& folder);
// Whether path names the file that is open in file.
bool IsSameFile(const File& file, const std::string& path);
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
