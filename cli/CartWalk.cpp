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

} // namespace

WalkEntry GivenEntry(const std::string& path) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        return {WalkEntry::Kind::Folder, path, {}};
    }
    return {WalkEntry::Kind::Cart, path, {}};
}

std::vector<WalkEntry> ListFolder(const std::string& folder) {
    const auto unreadable = [&folder](const std::error_code& error) {
        return std::vector<WalkEntry>{
            {WalkEntry::Kind::Unreadable, folder, cart::IoErrorText(error.value(), folder)}};
    };
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) {
        return unreadable(error);
    }
    std::vector<fs::directory_entry> sorted;
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        sorted.push_back(*entries);
    }
    if (error) {
        return unreadable(error);
    }
    // By the bytes of the name, so that the order is the same in every locale.
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.path().native() < b.path().native(); });
    std::vector<WalkEntry> listed;
    for (const fs::directory_entry& entry : sorted) {
        std::error_code ignored;
        if (entry.is_symlink(ignored)) {
            // A link to a folder could lead back up: only links to other things count.
            if (!entry.is_directory(ignored) && HasCartEnding(entry.path())) {
                listed.push_back({WalkEntry::Kind::Cart, entry.path().string(), {}});
            }
        } else if (entry.is_directory(ignored)) {
            listed.push_back({WalkEntry::Kind::Folder, entry.path().string(), {}});
        } else if (HasCartEnding(entry.path())) {
            // FIFOs and devices too: their load refuses them without waiting.
            listed.push_back({WalkEntry::Kind::Cart, entry.path().string(), {}});
        }
    }
    return listed;
}
