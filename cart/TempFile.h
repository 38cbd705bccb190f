#pragma once

// The file that a save writes before it is put in place, and the names it may
// have beside its target.

#include "File.h"
#include "Paths.h"

#include <optional>
#include <string>
#include <sys/types.h>

namespace cart {

// The file a save writes before it is put in place: unnamed where the file
// system can make one, so that nothing is left behind whatever happens;
// otherwise made under a fresh random name, removed again unless placed.
class TempFile {
  public:
    TempFile(const std::string& target, mode_t mode);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    File& Output() { return *file_; }
    // Its name, given now to an unnamed file. The file stays open.
    const std::string& Path();
    // Puts it at target, which must not exist, and closes it.
    void PlaceAt(const std::string& target);
    // Renames it over target; false, with nothing changed, where target is a
    // mount point that no rename can replace.
    bool ReplaceAt(const std::string& target);

  private:
    // Makes a name with make, again while the one tried exists.
    template <typename Make> std::string MakeNamed(Make make);

    PathParts target_;
    std::string prefix_;
    std::optional<File> file_;
    std::string path_;
};

} // namespace cart
