// A save's destination, found once and held: opened from the folder the walk
// found, locked beside the source, and checked by its folder's descriptor
// before it is written.

#include "SaveTarget.h"

#include "FileOpen.h"
#include "Folder.h"
#include "IoError.h"

namespace cart {

namespace {

bool IsUnchanged(const struct stat& now, const struct stat& was) {
    return IsSameFile(now, was) && now.st_size == was.st_size &&
           now.st_ctim.tv_sec == was.st_ctim.tv_sec && now.st_ctim.tv_nsec == was.st_ctim.tv_nsec;
}

} // namespace

bool HoldTarget(SaveTarget& target, const std::string& destination, File& source) {
    target.held.reset();
    target.found = FindPath(destination);
    FoundPath& found = target.found;
    target.ontoSource = found.exists && IsSameFile(found.status, source.Status());
    if (found.exists && S_ISREG(found.status.st_mode) && !target.ontoSource) {
        target.held.emplace(OpenToInspect(found));
        if (!target.held->TryLock()) {
            source.Unlock();
            target.held->Lock();
            target.held.reset();
            return false;
        }
    }
    struct stat now {};
    const bool exists = StatusNow(found, now);
    if (exists != found.exists || (exists && !IsSameFile(now, found.status))) {
        throw CartChanged(destination);
    }
    if (exists) {
        found.status = now;
    }
    return true;
}

void RefuseIfChanged(const SaveTarget& target) {
    // A file that appears where nothing was is not replaced: the link or the
    // rename that puts the new one there fails.
    if (!target.found.exists) {
        return;
    }
    struct stat now {};
    if (!StatusNow(target.found, now) || !IsUnchanged(now, target.found.status)) {
        throw CartChanged(target.found.path);
    }
}

} // namespace cart
