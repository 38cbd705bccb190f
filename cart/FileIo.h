#pragma once

// The file calls that loading and saving need, each checked, with the OS's
// failures turned into CartIoError in one place.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace cart {

// A path's last name and the folder that holds it ("." when the path names
// no folder); trailing slashes are left out.
struct PathParts {
    std::string folder;
    std::string name;
};
PathParts SplitPath(const std::string& path);

[[noreturn]] void RaiseIoError(int code, const std::string& path);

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
    void Close();
    struct stat Status() const;

  private:
    int fd_;
    std::string path_;
};

// Opens a regular file for reading; anything else (a folder, a FIFO, a device)
// is refused without blocking on it.
File OpenCartForReading(const std::string& path);
// Creates or truncates path.
File CreateForWriting(const std::string& path);
// Creates path, which must not exist, with mode less the umask.
File CreateNew(const std::string& path, mode_t mode);
// The permission bits of the file at path; fails as a write to it would if the
// user may not write it.
mode_t WritableFileMode(const std::string& path);
// How a save reaches its destination, decided by looking the destination up.
enum class SaveWay {
    // Nothing is there yet.
    Create,
    // A file that a new one, renamed over it, can stand in for.
    Replace,
    // Anything else, which only a write in place keeps as the user has it.
    InPlace,
};
SaveWay WayToSave(const std::string& path);
// Whether path names the file that is open in file.
bool IsSameFile(const File& file, const std::string& path);
// The path with every link, "." and ".." resolved.
std::string CanonicalPath(const std::string& path);
// Renames from over to, and makes the rename itself durable.
void ReplaceFile(const std::string& from, const std::string& to);
void RemoveFileQuietly(const std::string& path) noexcept;

} // namespace cart
