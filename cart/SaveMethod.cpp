// Choosing how a save writes its destination, by what is there and who may
// change it, and reading what a replacement of it must keep.

#include "SaveMethod.h"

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

FileMetadata ReadMetadata(const File& file) {
    const struct stat status = file.Status();
    return {status.st_uid, status.st_gid, status.st_mode & 07777, file.Attributes()};
}

SaveMethod ChooseSaveMethod(const FoundPath& found, bool isSource) {
    // A link that names nothing leads to a name that holds nothing: created there.
    if (!found.exists) {
        return SaveMethod::Create;
    }
    const struct stat& status = found.status;
    if (!S_ISREG(status.st_mode)) {
        return SaveMethod::InPlace;
    }
    // What /proc's link names has no folder to write a new file in.
    if (found.throughOpenFile) {
        return isSource ? SaveMethod::Overwrite : SaveMethod::InPlace;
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
    return ::faccessat(found.folder.Fd(), ".", W_OK | X_OK, AT_EACCESS) == 0 ? SaveMethod::Replace
                                                                             : SaveMethod::InPlace;
}

} // namespace cart
