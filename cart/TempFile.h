#pragma once

// The file that a save writes before it is put in place, and the names it may
// have beside its target.

#include "File.h"
#include "Paths.h"

#include <optional>
#include <string>
#include <sys/types.h>

namespace cart {

// The file a save writes before it is put in place, in the target's folder:
// unnamed where the file system can make one, so that nothing is left behind
// whatever happens; otherwise made under a fresh random name, removed again
// unless placed. Locked from its making to its placing, so that another save's
// removal of what killed saves left passes it by.
class TempFile {
  public:
    TempFile(const FoundPath& target, mode_t mode);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    File& Output() { return *file_; }
    // Its name in the folder, given now to an unnamed file. The file stays open.
    const std::string& Name();
    // Puts it at the target's name, which held nothing, and closes it;
    // CartChanged, with nothing changed, where a file appeared there meanwhile.
    void PlaceAt();
    // Renames it over the target's name; false, with nothing changed, where
    // that is a mount point that no rename can replace.
    bool ReplaceAt();

  private:
    // Makes a name with make, again while the one tried exists.
    template <typename Make> std::string MakeNamed(Make make);
    // Creates the named file, locked and still under its name.
    void CreateNamed(mode_t mode);
    // Renames the named file to the target's name, which must hold nothing.
    void MoveToFreeName();
    // Closes it, keeping its lock until it is placed.
    void CloseKeepingLock();
    void Placed();

    const FoundPath& target_;
    std::string prefix_;
    std::optional<File> file_;
    // A second descriptor of the file, whose lock outlives the file's close.
    Descriptor keeper_;
    std::string name_;
};

} // namespace cart
