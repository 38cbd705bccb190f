#include "FileIo.h"

#include "CartError.h"
#include "OsFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace cart {

namespace {

bool IsFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string IoMessage(int code, const std::string& path) {
    switch (code) {
    case ENOENT:
        // The OS says ENOENT for a missing folder on the way too.
        return !path.empty() && IsFolder(SplitPath(path).folder) ? "File not found"
                                                                 : "Invalid filename";
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return "Invalid filename";
    case EMFILE:
    case ENFILE:
        return "Too many open files";
    case EACCES:
    case EPERM:
    case EROFS:
        return "File access denied";
    default:
        return "I/O error " + std::to_string(code);
    }
}

// Makes call, again while a signal interrupts it, and raises its failure.
template <typename Call> auto Checked(const std::string& path, Call call) {
    for (;;) {
        const auto result = call();
        if (result >= 0) {
            return result;
        }
        if (errno != EINTR) {
            RaiseIoError(errno, path);
        }
    }
}

// Makes call like Checked, but answers false where the OS does not let this user
// do it, or the file system can't hold it.
template <typename Call> bool Permitted(const std::string& path, Call call) {
    try {
        Checked(path, call);
        return true;
    } catch (const CartIoError& e) {
        if (e.Code() == EPERM || e.Code() == ENOTSUP) {
            return false;
        }
        throw;
    }
}

bool InGroup(gid_t group) {
    if (group == ::getegid()) {
        return true;
    }
    const int wanted = ::getgroups(0, nullptr);
    if (wanted <= 0) {
        return false;
    }
    std::vector<gid_t> groups(static_cast<std::size_t>(wanted));
    const int count = ::getgroups(wanted, groups.data());
    return count > 0 &&
           std::find(groups.begin(), groups.begin() + count, group) != groups.begin() + count;
}

// Failures are reported of named, path by default.
File Open(const std::string& path, int flags, mode_t mode = 0, const std::string* named = nullptr) {
    const std::string& reported = named ? *named : path;
    return File(Checked(reported,
                        [&] {
                            return InstalledOsFiles().Open(path.c_str(),
                                                           flags | O_CLOEXEC | O_NOCTTY, mode);
                        }),
                reported);
}

} // namespace

PathParts SplitPath(const std::string& path) {
    const std::size_t end = path.find_last_not_of('/');
    if (end == std::string::npos) {
        return {"/", ""};
    }
    const std::size_t slash = path.rfind('/', end);
    if (slash == std::string::npos) {
        return {".", path.substr(0, end + 1)};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1, end - slash)};
}

void RaiseIoError(int code, const std::string& path) {
    throw CartIoError(code, IoMessage(code, path));
}

File::~File() {
    if (fd_ >= 0) {
        InstalledOsFiles().Close(fd_);
    }
}

std::size_t File::Read(std::span<std::uint8_t> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = Checked(path_, [&] {
            return InstalledOsFiles().Read(fd_, buffer.data() + done, buffer.size() - done);
        });
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void File::Write(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = Checked(path_, [&] {
            return InstalledOsFiles().Write(fd_, bytes.data() + done, bytes.size() - done);
        });
        // A write that takes nothing and reports no error would loop for ever.
        if (n == 0) {
            RaiseIoError(EIO, path_);
        }
        done += static_cast<std::size_t>(n);
    }
}

void File::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = Checked(path_, [&] {
            return InstalledOsFiles().WriteAt(fd_, bytes.data() + done, bytes.size() - done,
                                              static_cast<off_t>(offset + done));
        });
        if (n == 0) {
            RaiseIoError(EIO, path_);
        }
        done += static_cast<std::size_t>(n);
    }
}

void File::Sync() {
    Checked(path_, [&] {
        const int result = InstalledOsFiles().Sync(fd_);
        // EINVAL: a file that has nothing to sync.
        return result != 0 && errno == EINVAL ? 0 : result;
    });
}

void File::SetMode(mode_t mode) {
    Checked(path_, [&] { return InstalledOsFiles().SetMode(fd_, mode); });
}

bool File::TakeOwnerAndAttributes(const FileKeepings& keepings) {
    const struct stat status = Status();
    // Called only where it changes something: a file system without owners
    // takes the owner it already has.
    if ((status.st_uid != keepings.owner || status.st_gid != keepings.group) &&
        !Permitted(path_, [&] {
            return InstalledOsFiles().SetOwner(fd_, keepings.owner, keepings.group);
        })) {
        return false;
    }
    // What the file got of its own (the folder's default ACL) goes first.
    for (const auto& [name, value] : Attributes()) {
        const auto kept =
            std::find_if(keepings.attributes.begin(), keepings.attributes.end(),
                         [&](const auto& attribute) { return attribute.first == name; });
        if (kept == keepings.attributes.end() && !Permitted(path_, [&] {
                return InstalledOsFiles().RemoveAttribute(fd_, name.c_str());
            })) {
            return false;
        }
    }
    for (const auto& [name, value] : keepings.attributes) {
        if (!Permitted(path_, [&] {
                return InstalledOsFiles().SetAttribute(fd_, name.c_str(), value.data(),
                                                       value.size());
            })) {
            return false;
        }
    }
    return true;
}

namespace {

// Fills text with what call writes into a buffer of its size: first asked for
// the size, then again while the answer grows between the two calls. False
// where the file system has no attributes.
template <typename Call> bool ReadSized(const std::string& path, std::string& text, Call call) {
    for (;;) {
        ssize_t size = 0;
        if (!Permitted(path, [&] { return size = call(nullptr, 0); })) {
            return false;
        }
        text.assign(static_cast<std::size_t>(size), '\0');
        try {
            if (size > 0) {
                Checked(path, [&] { return size = call(text.data(), text.size()); });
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

void File::LinkAs(const std::string& path) {
    Checked(path, [&] { return InstalledOsFiles().Link(fd_, path.c_str()); });
}

void File::Close() {
    const int fd = fd_;
    fd_ = -1;
    // Linux frees the descriptor even when close fails, so it is not retried.
    if (InstalledOsFiles().Close(fd) != 0 && errno != EINTR) {
        RaiseIoError(errno, path_);
    }
}

struct stat File::Status() const {
    struct stat status {};
    Checked(path_, [&] { return InstalledOsFiles().Status(fd_, &status); });
    return status;
}

File OpenCartForReading(const std::string& path) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
    File file = Open(path, O_RDONLY | O_NONBLOCK);
    const struct stat status = file.Status();
    if (S_ISDIR(status.st_mode)) {
        RaiseIoError(EISDIR, path);
    }
    if (!S_ISREG(status.st_mode)) {
        RaiseIoError(ENODEV, path);
    }
    return file;
}

File CreateForWriting(const std::string& path) {
    return Open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
}

File OpenForOverwriting(const std::string& path) {
    return Open(path, O_WRONLY);
}

File CreateNew(const std::string& path, mode_t mode) {
    return Open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
}

std::optional<File> CreateUnnamed(const std::string& target, mode_t mode) {
    // Such a file is named through /proc, which a container may lack.
    if (::access("/proc/self/fd", X_OK) != 0) {
        return std::nullopt;
    }
    try {
        return Open(SplitPath(target).folder, O_WRONLY | O_TMPFILE, mode, &target);
    } catch (const CartIoError& e) {
        // What file systems and kernels without O_TMPFILE answer.
        if (e.Code() == EOPNOTSUPP || e.Code() == EISDIR || e.Code() == EINVAL) {
            return std::nullopt;
        }
        throw;
    }
}

FileKeepings ReadKeepings(const std::string& path) {
    File file = Open(path, O_WRONLY | O_NONBLOCK);
    const struct stat status = file.Status();
    FileKeepings keepings{status.st_uid, status.st_gid, status.st_mode & 07777, file.Attributes()};
    file.Close();
    return keepings;
}

SaveWay WayToSave(const std::string& path, bool isSource) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        // Nothing there yet. A name with a slash after it can only be a
        // folder's; that, and any other failure, the write reports.
        return errno == ENOENT && !path.empty() && path.back() != '/' ? SaveWay::Create
                                                                      : SaveWay::InPlace;
    }
    // A link counts as what it names; one that names nothing is created by the write.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return SaveWay::InPlace;
    }
    // A new file is the saver's, of the saver's group: only root may give it
    // another user, and only a member of the old file's group that group.
    const bool ownerKept =
        ::geteuid() == 0 || (status.st_uid == ::geteuid() && InGroup(status.st_gid));
    if (isSource) {
        return ownerKept ? SaveWay::Replace : SaveWay::Overwrite;
    }
    // A new file would leave the other names with the old cart.
    if (status.st_nlink > 1 || !ownerKept) {
        return SaveWay::InPlace;
    }
    const std::string folder = SplitPath(CanonicalPath(path)).folder;
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? SaveWay::Replace
                                                                               : SaveWay::InPlace;
}

void RefuseUnprotectedLinks(const std::string& path) {
    std::string at = path;
    // As many links as the kernel follows in one path.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link {};
        if (::lstat(at.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            return;
        }
        const std::string folder = SplitPath(at).folder;
        struct stat shared {};
        if (::stat(folder.c_str(), &shared) == 0 && (shared.st_mode & S_ISVTX) &&
            (shared.st_mode & S_IWOTH) && link.st_uid != ::geteuid() &&
            link.st_uid != shared.st_uid) {
            throw CartError("'" + path +
                            "' is a link that another user made in a shared folder, and is not "
                            "followed");
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(at.c_str(), target.data(), target.size());
        if (length < 0) {
            return;
        }
        target.resize(static_cast<std::size_t>(length));
        at = target.starts_with('/') ? target : folder + "/" + target;
    }
}

std::size_t LongestName(const std::string& folder) {
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

bool IsSameFile(const File& file, const std::string& path) {
    struct stat other {};
    if (::stat(path.c_str(), &other) != 0) {
        return false;
    }
    const struct stat open = file.Status();
    return open.st_dev == other.st_dev && open.st_ino == other.st_ino;
}

std::string CanonicalPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    if (!resolved) {
        RaiseIoError(errno, path);
    }
    return resolved.get();
}

void ReplaceFile(const std::string& from, const std::string& to) {
    Checked(to, [&] { return InstalledOsFiles().Rename(from.c_str(), to.c_str()); });
    // The new name is only safe on disk once its folder is.
    SyncFolderOf(to);
}

void SyncFolderOf(const std::string& path) {
    File dir = Open(SplitPath(path).folder, O_RDONLY | O_DIRECTORY);
    dir.Sync();
    dir.Close();
}

void RemoveFileQuietly(const std::string& path) noexcept {
    ::unlink(path.c_str());
}

void RemoveOwnFilesQuietly(const std::string& folder,
                           const std::function<bool(const std::string&)>& matches) noexcept {
    struct CloseListing {
        void operator()(DIR* listing) const { ::closedir(listing); }
    };
    const std::unique_ptr<DIR, CloseListing> listing(::opendir(folder.c_str()));
    if (!listing) {
        return;
    }
    while (const dirent* entry = ::readdir(listing.get())) {
        struct stat status {};
        const std::string name = entry->d_name;
        if (matches(name) &&
            ::fstatat(::dirfd(listing.get()), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && status.st_uid == ::geteuid()) {
            ::unlinkat(::dirfd(listing.get()), name.c_str(), 0);
        }
    }
}

} // namespace cart
