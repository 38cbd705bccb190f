// Listing a folder for the carts and folders to check, by the bytes of their
// names, from its descriptor.

#include "CartWalk.h"

#include "IoErrorText.h"
#include "RunFailure.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

namespace cli {

namespace {

constexpr std::array<std::string_view, 4> CartEndings = {".gb", ".gbc", ".cgb", ".sgb"};

bool HasCartEnding(std::string_view name) {
    // As std::filesystem finds an ending: a name that is only ".gb" has none.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return false;
    }
    std::string ending(name.substr(dot));
    std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return std::find(CartEndings.begin(), CartEndings.end(), ending) != CartEndings.end();
}

// Whether the entry is a folder and whether it is a link, by its listed type
// where the file system gives one.
struct EntryKind {
    bool folder = false;
    bool link = false;
};

EntryKind KindOf(int folderFd, const dirent& entry) {
    struct stat status {};
    switch (entry.d_type) {
    case DT_DIR:
        return {true, false};
    case DT_LNK:
        // A link to a folder could lead back up: only links to other things count.
        return {::fstatat(folderFd, entry.d_name, &status, 0) == 0 && S_ISDIR(status.st_mode),
                true};
    case DT_UNKNOWN:
        if (::fstatat(folderFd, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            return {};
        }
        if (S_ISLNK(status.st_mode)) {
            return {::fstatat(folderFd, entry.d_name, &status, 0) == 0 && S_ISDIR(status.st_mode),
                    true};
        }
        return {S_ISDIR(status.st_mode), false};
    default:
        return {};
    }
}

// The folder that a failed call with code could not list; where the system ran
// out of something, the run ends instead.
FolderListing Unreadable(int code, const std::string& path) {
    if (RanOut(code)) {
        RaiseRanOut(code, path);
    }
    return {{}, {}, cart::IoErrorText(code, path)};
}

// The entries of the folder open in fd, which the listing keeps open.
FolderListing ListOpenFolder(int fd, const std::string& path) {
    FolderListing listing;
    listing.folder = FolderDescriptor(fd);
    // The listing moves a descriptor of its own, so that the folder's stays for the entries.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        return Unreadable(errno, path);
    }
    DIR* const folder = ::fdopendir(own);
    if (folder == nullptr) {
        const int code = errno;
        ::close(own);
        return Unreadable(code, path);
    }
    int failure = 0;
    try {
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(folder);
            if (entry == nullptr) {
                failure = errno;
                break;
            }
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            const EntryKind kind = KindOf(fd, *entry);
            if (kind.folder && !kind.link) {
                listing.entries.push_back({true, std::string(name)});
            } else if (!kind.folder && HasCartEnding(name)) {
                // FIFOs and devices too: their read refuses them without waiting.
                listing.entries.push_back({false, std::string(name)});
            }
        }
    } catch (...) {
        ::closedir(folder);
        throw;
    }
    ::closedir(folder);
    if (failure != 0) {
        return Unreadable(failure, path);
    }
    // By the bytes of the name, so that the order is the same in every locale.
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const WalkEntry& a, const WalkEntry& b) { return a.name < b.name; });
    return listing;
}

FolderListing ListOpened(int fd, const std::string& path) {
    return fd < 0 ? Unreadable(errno, path) : ListOpenFolder(fd, path);
}

} // namespace

FolderDescriptor& FolderDescriptor::operator=(FolderDescriptor&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void FolderDescriptor::Close() noexcept {
    if (fd_ >= 0) {
        // Linux frees the descriptor whatever close answers; a folder has nothing to lose.
        ::close(fd_);
        fd_ = -1;
    }
}

bool IsFolderToWalk(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

FolderListing ListGivenFolder(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return ListOpened(fd, path);
}

FolderListing ListFolderAt(int parentFd, const std::string& name, const std::string& path) {
    int fd;
    do {
        fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return ListOpened(fd, path);
}

} // namespace cli
