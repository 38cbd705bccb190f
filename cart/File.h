#pragma once

// An open file descriptor and the checked calls that loading and saving make on
// it: each retried while a signal interrupts it, continued on a short transfer,
// and failed as CartIoError.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace cart {

// A file's owner, group, mode and extended attributes: what a file that
// replaces it must have of it.
struct FileMetadata {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0; // all of the permission bits, set-id and sticky too
    // Name and value of each extended attribute; an ACL is one of them.
    std::vector<std::pair<std::string, std::string>> attributes;
};

// Whether two statuses are of one file.
inline bool IsSameFile(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// An open file descriptor, closed when it goes out of scope; Close() reports
// the failure of the close that the destructor would have to swallow. Its
// failures are reported of path.
class File {
  public:
    File(int descriptor, std::string path) : fd_(descriptor), path_(std::move(path)) {}
    File(File&& other) noexcept
        : fd_(other.fd_), path_(std::move(other.path_)), fixedLength_(other.fixedLength_),
          stream_(other.stream_) {
        other.fd_ = -1;
    }
    File& operator=(File&&) = delete;
    ~File();

    int Fd() const { return fd_; }

    // Fills the buffer from offset on unless the file ends first; returns the
    // count read. The file's position stays.
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer);
    // Where data begins next at or after offset, as SEEK_DATA finds it: offset
    // itself where the file system can't tell holes from data, nothing where
    // only a hole is left up to the file's end.
    std::optional<std::uint64_t> DataFrom(std::uint64_t offset);
    // Where the hole after offset begins, as SEEK_HOLE finds it (the file's end
    // counts as one): offset itself at or past the end, nothing where the file
    // system can't tell.
    std::optional<std::uint64_t> HoleFrom(std::uint64_t offset);
    // The file's length as fstat gave it the first time this was asked, and the
    // same ever after: the length that a pass over the file keeps to.
    std::uint64_t FixedLength();
    // Writes all of bytes, or fails.
    void Write(std::span<const std::uint8_t> bytes);
    // Writes all of bytes at offset, or fails; the file's position stays.
    void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    // Moves the file's position count bytes on, writing nothing there.
    void SkipAhead(std::uint64_t count);
    // Makes the file length bytes long; bytes added read as zeros.
    void Truncate(std::uint64_t length);
    // A descriptor that was open before, written where it stands (standard
    // output): no write at an offset, which would land elsewhere or fail.
    void MarkAsStream() { stream_ = true; }
    bool IsStream() const { return stream_; }
    // Takes the exclusive advisory lock that savers meet at, waiting for
    // another holder to let it go; where the file system has no locks, goes on
    // without.
    void Lock();
    // The same without waiting: false where another holds it.
    bool TryLock();
    void Unlock();
    void Sync();
    // Sets the permissions exactly, whatever the umask.
    void SetMode(mode_t mode);
    // Gives the file the owner, group and attributes of metadata; false, with
    // some of them given, where the OS does not let this user give them.
    bool TakeOwnerAndAttributes(const FileMetadata& metadata);
    // Names a file made by CreateUnnamed name in folder, which must not exist.
    void LinkAs(int folder, const std::string& name);
    // Closes it, where it is still open.
    void Close();
    struct stat Status() const;
    const std::string& Path() const { return path_; }
    // Name and value of each extended attribute.
    std::vector<std::pair<std::string, std::string>> Attributes() const;

  private:
    // Makes the flock operation; false where another holds the lock.
    bool TakeLock(int operation);

    int fd_;
    std::string path_;
    std::optional<std::uint64_t> fixedLength_;
    bool stream_ = false;
};

} // namespace cart
