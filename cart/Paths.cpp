// Paths and folders: taking a path apart, following its links as the kernel
// would, and the calls that change or sync a folder's names.

#include "Paths.h"

#include "CartError.h"
#include "FileOpen.h"
#include "IoError.h"
#include "OsFiles.h"

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace cart {

namespace {

bool IsSameFile(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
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
    return IsSameFile(file.Status(), other);
}

bool IsSameFile(const File& one, const File& other) {
    const struct stat first = one.Status();
    return IsSameFile(first, other.Status());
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
    CallOrRaise(to, [&] { return InstalledOsFiles().Rename(from.c_str(), to.c_str()); });
    // The new name is only safe on disk once its folder is.
    SyncFolderOf(to);
}

void SyncFolderOf(const std::string& path) {
    File dir = OpenFolder(SplitPath(path).folder);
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
