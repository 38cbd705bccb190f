// The saves that the window and romwick-cli make: the locks each takes, and
// what each does when it meets another save of the same file.

#include "CartFiles.h"

#include "CartError.h"
#include "CartPass.h"
#include "CartSave.h"
#include "CheckValues.h"
#include "FileOpen.h"
#include "Folder.h"
#include "IoError.h"
#include "SaveSignals.h"

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace cart {

namespace {

// Starts of a patch after another save replaced its cart or held its
// destination: each is another save done, so that only a stream of them
// without end reaches this.
constexpr int MostStarts = 100;

bool HoldsSameFile(const FoundPath& now, const FoundPath& before) {
    return now.exists == before.exists && (!now.exists || IsSameFile(now.status, before.status));
}

// Saves the cart as it is, from the source as it is now, even where that
// changed since the cart was loaded; the cart takes on what the save counted
// only once the save is done.
void SaveFrom(CartState& cart, File& source, const std::string& destination,
              const Progress& progress) {
    // A signal that would end the program now ends the save first (see SaveSignals).
    const SaveSignals signals;
    CartState saved = cart;
    if (IsStandardOutput(destination)) {
        source.Lock();
        SaveToStandardOutput(saved, source, destination, progress);
    } else {
        // What the name held before the save waited for anyone, where it
        // did: a save that finds another file there once it holds its locks
        // would undo what another save wrote meanwhile.
        std::optional<FoundPath> before;
        if (!source.TryLock()) {
            before = FindPath(destination);
            source.Lock();
        }
        SaveTarget target;
        while (!HoldTarget(target, destination, source)) {
            if (!before) {
                before = std::move(target.found);
            }
            source.Lock();
        }
        if (before && !HoldsSameFile(target.found, *before)) {
            throw CartChanged(destination);
        }
        SaveByMethod(saved, source, target, progress);
    }
    source.Close();
    cart = saved;
}

// The cart at where, open and locked, still under its name; false where
// another save put a new cart there while this one waited for the lock.
bool StillNamed(const FoundPath& where, const File& source) {
    struct stat now {};
    return StatusNow(where, now) && IsSameFile(now, source.Status());
}

} // namespace

void SaveCart(CartState& cart, CartFields& fields, const AskDestination& askDestination,
              const Progress& progress) {
    CalcValues(cart, fields);
    const std::string sourcePath = fields.Text(Field::CartFileName);
    if (sourcePath == Placeholder) {
        return;
    }
    // Opened, and its length taken, before the question, so that a source that
    // can't be read, or is longer than any cart, is told first.
    File source = OpenCart(sourcePath);
    const std::optional<std::string> destination = askDestination();
    if (!destination) {
        return;
    }
    SaveFrom(cart, source, *destination, progress);
    fields.SetText(Field::CheckSum, DecimalText(StoredCheckSum(cart.CartImage)));
}

void WriteCart(CartState& cart, const std::string& sourcePath, const std::string& destination,
               const Progress& progress) {
    File source = OpenCart(sourcePath);
    SaveFrom(cart, source, destination, progress);
}

CartState PatchCart(const std::string& sourcePath, const std::string& destination,
                    const std::function<void(CartState&)>& edit, const Progress& progress) {
    // Held over the read as well: a signal then ends the patch once its save
    // has begun and stopped, or before it, never half-way through a write in place.
    const SaveSignals signals;
    for (int starts = 1;; ++starts) {
        FoundPath where;
        File source = OpenCart(sourcePath, where);
        source.Lock();
        const bool last = starts == MostStarts;
        if (!StillNamed(where, source)) {
            if (last) {
                throw CartChanged(sourcePath);
            }
            continue;
        }
        CartState saved = ReadOpenCart(source);
        edit(saved);
        if (IsStandardOutput(destination)) {
            SaveToStandardOutput(saved, source, destination, progress);
        } else {
            SaveTarget target;
            try {
                // Waited for another save, or found the cart replaced by what
                // holds no lock: what was read may be old by now.
                if (!HoldTarget(target, destination, source) || !StillNamed(where, source)) {
                    throw CartChanged(destination);
                }
            } catch (const CartChanged&) {
                if (last) {
                    throw;
                }
                continue;
            }
            SaveByMethod(saved, source, target, progress);
        }
        source.Close();
        return saved;
    }
}

bool IsStandardOutput(const std::string& path) {
    if (path == "-") {
        return true;
    }
    // Looked up as the kernel would, before any walk: /dev/stdout is a link
    // into /proc that only the kernel follows.
    struct stat output {};
    struct stat named {};
    return ::fstat(STDOUT_FILENO, &output) == 0 && ::stat(path.c_str(), &named) == 0 &&
           IsSameFile(output, named);
}

} // namespace cart
