// The checked calls on an open file: every one retried while a signal
// interrupts it, and a short read or write continued.

#include "File.h"

#include "IoError.h"
#include "OsFiles.h"

#include <algorithm>
#include <cerrno>
#include <sys/file.h>
#include <unistd.h>

namespace cart {

namespace {

// Makes write, which takes the bytes from an index on and answers how many it
// wrote, until all of them are written.
template <typename Write>
void WriteAll(const std::string& path, std::span<const std::uint8_t> bytes, Write write) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = CallOrRaise(path, [&] { return write(done); });
        // A write that takes nothing and reports no error would loop for ever.
        if (n == 0) {
            RaiseIoError(EIO, path);
        }
        done += static_cast<std::size_t>(n);
    }
}

// Fills text with what call writes into a buffer of its size: first asked for
// the size, then again while the answer grows between the two calls. False
// where the file system has no attributes.
template <typename Call> bool ReadSized(const std::string& path, std::string& text, Call call) {
    for (;;) {
        ssize_t size = 0;
        if (!CallIfPermitted(path, [&] { return size = call(nullptr, 0); })) {
            return false;
        }
        text.assign(static_cast<std::size_t>(size), '\0');
        try {
            if (size > 0) {
                CallOrRaise(path, [&] { return size = call(text.data(), text.size()); });
            }
            text.resize(static_cast<std::size_t>(size));
            return true;
        } catch (const CartIoError& e) {
            if (e.Code() != ERANGE) {
                throw;
            }
        }
    }
}

} // namespace

File::~File() {
    if (fd_ >= 0) {
        InstalledOsFiles().Close(fd_);
    }
}

std::size_t File::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = CallOrRaise(path_, [&] {
            return InstalledOsFiles().ReadAt(fd_, buffer.data() + done, buffer.size() - done,
                                             static_cast<off_t>(offset + done));
        });
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::optional<std::uint64_t> File::DataFrom(std::uint64_t offset) {
    try {
        return static_cast<std::uint64_t>(CallOrRaise(path_, [&] {
            return InstalledOsFiles().Seek(fd_, static_cast<off_t>(offset), SEEK_DATA);
        }));
    } catch (const CartIoError& e) {
        // ENXIO: no data from offset to the end. EINVAL: a file system or file
        // (many under /proc) that knows no SEEK_DATA, all of whose bytes are data.
        if (e.Code() == ENXIO) {
            return std::nullopt;
        }
        if (e.Code() == EINVAL) {
            return offset;
        }
        throw;
    }
}

std::optional<std::uint64_t> File::HoleFrom(std::uint64_t offset) {
    try {
        return static_cast<std::uint64_t>(CallOrRaise(path_, [&] {
            return InstalledOsFiles().Seek(fd_, static_cast<off_t>(offset), SEEK_HOLE);
        }));
    } catch (const CartIoError& e) {
        // ENXIO: offset at or past the end, as a file that shrank has it.
        if (e.Code() == ENXIO) {
            return offset;
        }
        if (e.Code() == EINVAL) {
            return std::nullopt;
        }
        throw;
    }
}

std::uint64_t File::FixedLength() {
    if (!fixedLength_) {
        fixedLength_ = static_cast<std::uint64_t>(Status().st_size);
    }
    return *fixedLength_;
}

void File::Write(std::span<const std::uint8_t> bytes) {
    WriteAll(path_, bytes, [&](std::size_t done) {
        return InstalledOsFiles().Write(fd_, bytes.data() + done, bytes.size() - done);
    });
}

void File::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    if (stream_) {
        RaiseIoError(ESPIPE, path_);
    }
    WriteAll(path_, bytes, [&](std::size_t done) {
        return InstalledOsFiles().WriteAt(fd_, bytes.data() + done, bytes.size() - done,
                                          static_cast<off_t>(offset + done));
    });
}

void File::SkipAhead(std::uint64_t count) {
    CallOrRaise(path_,
                [&] { return InstalledOsFiles().Seek(fd_, static_cast<off_t>(count), SEEK_CUR); });
}

void File::Truncate(std::uint64_t length) {
    CallOrRaise(path_,
                [&] { return InstalledOsFiles().Truncate(fd_, static_cast<off_t>(length)); });
}

bool File::TakeLock(int operation) {
    try {
        CallOrRaise(path_, [&] { return InstalledOsFiles().Lock(fd_, operation); });
        return true;
    } catch (const CartIoError& e) {
        if (e.Code() == EWOULDBLOCK) {
            return false;
        }
        // File systems that keep no locks (ENOLCK, EOPNOTSUPP, EINVAL), and
        // NFS, whose locks want a file open for writing (EBADF): nobody can
        // meet there, so nothing waits.
        if (e.Code() == ENOLCK || e.Code() == EOPNOTSUPP || e.Code() == EINVAL ||
            e.Code() == EBADF) {
            return true;
        }
        throw;
    }
}

void File::Lock() {
    TakeLock(LOCK_EX);
}

bool File::TryLock() {
    return TakeLock(LOCK_EX | LOCK_NB);
}

void File::Unlock() {
    TakeLock(LOCK_UN);
}

void File::Sync() {
    CallOrRaise(path_, [&] {
        const int result = InstalledOsFiles().Sync(fd_);
        // EINVAL: a file that has nothing to sync.
        return result != 0 && errno == EINVAL ? 0 : result;
    });
}

void File::SetMode(mode_t mode) {
    CallOrRaise(path_, [&] { return InstalledOsFiles().SetMode(fd_, mode); });
}

bool File::TakeOwnerAndAttributes(const FileMetadata& metadata) {
    const struct stat status = Status();
    // Called only where it changes something: a file system without owners
    // takes the owner it already has.
    if ((status.st_uid != metadata.owner || status.st_gid != metadata.group) &&
        !CallIfPermitted(path_, [&] {
            return InstalledOsFiles().SetOwner(fd_, metadata.owner, metadata.group);
        })) {
        return false;
    }
    // What the file got of its own (the folder's default ACL) goes first.
    // Named, not bound: clang 14 lets no lambda capture a structured binding.
    for (const auto& own : Attributes()) {
        const std::string& name = own.first;
        const auto kept =
            std::find_if(metadata.attributes.begin(), metadata.attributes.end(),
                         [&](const auto& attribute) { return attribute.first == name; });
        if (kept == metadata.attributes.end() && !CallIfPermitted(path_, [&] {
                return InstalledOsFiles().RemoveAttribute(fd_, name.c_str());
            })) {
            return false;
        }
    }
    for (const auto& attribute : metadata.attributes) {
        const std::string& name = attribute.first;
        const auto& value = attribute.second;
        if (!CallIfPermitted(path_, [&] {
                return InstalledOsFiles().SetAttribute(fd_, name.c_str(), value.data(),
                                                       value.size());
            })) {
            return false;
        }
    }
    return true;
}

std::vector<std::pair<std::string, std::string>> File::Attributes() const {
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string names;
    if (!ReadSized(path_, names, [&](char* buffer, std::size_t size) {
            return InstalledOsFiles().ListAttributes(fd_, buffer, size);
        })) {
        return attributes;
    }
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const std::string name = names.c_str() + at;
        std::string value;
        // ENODATA: removed since it was listed.
        try {
            if (ReadSized(path_, value, [&](char* buffer, std::size_t size) {
                    return InstalledOsFiles().GetAttribute(fd_, name.c_str(), buffer, size);
                })) {
                attributes.emplace_back(name, value);
            }
        } catch (const CartIoError& e) {
            if (e.Code() != ENODATA) {
                throw;
            }
        }
    }
    return attributes;
}

void File::LinkAs(int folder, const std::string& name) {
    CallOrRaise(path_, [&] { return InstalledOsFiles().Link(fd_, folder, name.c_str()); });
}

void File::Close() {
    if (fd_ < 0) {
        return;
    }
    const int fd = fd_;
    fd_ = -1;
    // Linux frees the descriptor even when close fails, so it is not retried.
    if (InstalledOsFiles().Close(fd) != 0 && errno != EINTR) {
        RaiseIoError(errno, path_);
    }
}

struct stat File::Status() const {
    struct stat status {};
    CallOrRaise(path_, [&] { return InstalledOsFiles().Status(fd_, &status); });
    return status;
}

} // namespace cart
