#pragma once

// Where a save goes: its destination found once, held open and locked beside
// its source, and checked to be the same file before anything is written.

#include "File.h"
#include "Paths.h"

#include <optional>
#include <string>

namespace cart {

struct SaveTarget {
    // What the destination's name held once the save held its locks.
    FoundPath found;
    // A regular file there other than the source: open for writing,
    // untruncated, and locked until the new cart is in place.
    std::optional<File> held;
    bool ontoSource = false;
};

// Finds destination and holds it beside source, whose lock the caller holds.
// Where another save holds the destination, waits for it with no lock held
// (so that two saves that lock each other's files wait for neither) and
// answers false: source is then unlocked, and the caller starts again.
// CartChanged where the name changed between the walk and the lock.
bool HoldTarget(SaveTarget& target, const std::string& destination, File& source);

// CartChanged where the destination's name no longer holds what the save
// found and locked (device, inode, size and change time): called before the
// new file takes its place and before a write into it.
void RefuseIfChanged(const SaveTarget& target);

} // namespace cart
