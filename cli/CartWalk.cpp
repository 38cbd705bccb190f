#include "CartWalk.h"

#include "IoErrorText.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 4> CartEndings = {".gb", ".gbc", ".cgb", ".sgb"};

bool HasCartEnding(const fs::path& path) {
    std::string ending = path.extension().string();
    std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return std::find(CartEndings.begin(), CartEndings.end(), ending) != CartEndings.end();
}

void WalkFolder(const fs::path& folder, const std::function<void(FoundCart)>& found) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) {
        found({folder.string(), cart::IoErrorText(error.value(), folder.string())});
        return;
    }
    std::vector<fs::directory_entry> sorted;
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        sorted.push_back(*entries);
    }
    if (error) {
        found({folder.string(), cart::IoErrorText(error.value(), folder.string())});
        return;
    }
    // By the bytes of the name, so that the order is the same in every locale.
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.path().native() < b.path().native(); });
    for (const fs::directory_entry& entry : sorted) {
        std::error_code ignored;
        if (entry.is_symlink(ignored)) {
            // A link to a folder could lead back up: only links to other things count.
            if (!entry.is_directory(ignored) && HasCartEnding(entry.path())) {
                found({entry.path().string(), {}});
            }
        } else if (entry.is_directory(ignored)) {
            WalkFolder(entry.path(), found);
        } else if (HasCartEnding(entry.path())) {
            // FIFOs and devices too: their load refuses them without waiting.
            found({entry.path().string(), {}});
        }
    }
}

} // namespace

void FindCarts(const std::vector<std::string>& paths, const std::function<void(FoundCart)>& found) {
    for (const std::string& path : paths) {
        std::error_code ignored;
        // A path given is followed, even a link: the user named it.
        if (fs::is_directory(path, ignored)) {
            WalkFolder(path, found);
        } else {
            found({path, {}});
        }
    }
}
