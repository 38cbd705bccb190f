// Choosing how a save writes its destination, by what is there and who may
// change it, and reading what a replacement of it must keep.

#include "SaveMethod.h"

#include "FileOpen.h"
#include "Paths.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace cart {

namespace {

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

} // namespace

FileMetadata ReadMetadata(const std::string& path) {
    File file = OpenToInspect(path);
    const struct stat status = file.Status();
    FileMetadata metadata{status.st_uid, status.st_gid, status.st_mode & 07777, file.Attributes()};
    file.Close();
    return metadata;
}

SaveMethod ChooseSaveMethod(const std::string& path, bool isSource) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        // Nothing there yet. A name with a slash after it can only be a
        // folder's; that, and any other failure, the write reports.
        return errno == ENOENT && !path.empty() && path.back() != '/' ? SaveMethod::Create
                                                                      : SaveMethod::InPlace;
    }
    // A link counts as what it names; one that names nothing is created by the write.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return SaveMethod::InPlace;
    }
    // A new file is the saver's, of the saver's group: only root may give it
    // another user, and only a member of the old file's group that group.
    const bool ownerKept =
        ::geteuid() == 0 || (status.st_uid == ::geteuid() && InGroup(status.st_gid));
    if (isSource) {
        return ownerKept ? SaveMethod::Replace : SaveMethod::Overwrite;
    }
    // A new file would leave the other names with the old cart.
    if (status.st_nlink > 1 || !ownerKept) {
        return SaveMethod::InPlace;
    }
    const std::string folder = SplitPath(CanonicalPath(path)).folder;
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0
               ? SaveMethod::Replace
               : SaveMethod::InPlace;
}

} // namespace cart
