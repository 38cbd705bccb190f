// A found folder's names: renamed, synced and removed relative to its
// descriptor, never by a path looked up again.

#include "Folder.h"

#include "FileOpen.h"
#include "IoError.h"
#include "OsFiles.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

namespace cart {

// Works on the entries of a folder that is already open, so moving or swapping the folder's path
// meanwhile can't redirect a call. Renaming and syncing raise their failures under the reported
// path, while the removals ignore theirs. A rename is sure to outlast a crash only once SyncFolder
// has run after it.
bool StatusNow(const FoundPath& found, struct stat& status) {
    return ::fstatat(found.folder.Fd(), found.name.c_str(), &status,
                     found.throughOpenFile ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

std::size_t LongestName(const Descriptor& folder) {
    const long longest = ::fpathconf(folder.Fd(), _PC_NAME_MAX);
    // fpathconf gives -1 both for an error and for no fixed limit; either way NAME_MAX stands in.
    return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

void RenameIn(const Descriptor& folder, const std::string& from, const std::string& to,
              bool noReplace, const std::string& reported) {
    CallOrRaise(reported, [&] {
        return InstalledOsFiles().RenameAt(folder.Fd(), from.c_str(), folder.Fd(), to.c_str(),
                                           noReplace ? RENAME_NOREPLACE : 0);
    });
}

void SyncFolder(const Descriptor& folder, const std::string& reported) {
    File dir = OpenFolder(folder, reported);
    dir.Sync();
    // Closed by hand because the destructor would swallow a failing close.
    dir.Close();
}

void RemoveQuietly(const Descriptor& folder, const std::string& name) noexcept {
    ::unlinkat(folder.Fd(), name.c_str(), 0);
}

void RemoveLeftoversQuietly(const Descriptor& folder,
                            const std::function<bool(const std::string&)>& matches) noexcept {
    struct CloseListing {
        void operator()(DIR* listing) const { ::closedir(listing); }
    };
    // Opening "." anew gives the listing its own read position and a descriptor that closedir may
    // close, leaving folder's open.
    const int fd = ::openat(folder.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    const std::unique_ptr<DIR, CloseListing> listing(::fdopendir(fd));
    // fdopendir takes over fd only when it succeeds, so here it is still ours to close.
    if (!listing) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (!matches(name)) {
            continue;
        }
        // A save holds its file's lock from its making to its placing; what
        // nobody holds is a killed save's. The lock taken, the name must still
        // be that file's.
        const Descriptor file(
            ::openat(fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat opened {};
        struct stat named {};
        // The second look-up must follow the lock: a save may have renamed its file away since the
        // open, and the name could now hold another. LOCK_NB skips a held file instead of waiting.
        if (file.Fd() >= 0 && ::fstat(file.Fd(), &opened) == 0 && S_ISREG(opened.st_mode) &&
            opened.st_uid == ::geteuid() && ::flock(file.Fd(), LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            IsSameFile(opened, named)) {
            ::unlinkat(fd, name.c_str(), 0);
        }
    }
}

} // namespace cart
