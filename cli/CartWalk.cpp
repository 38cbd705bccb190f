// Listing a folder for the carts and folders to check, by the bytes of their names.

#include "CartWalk.h"

#include "IoErrorText.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>

namespace cli {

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

bool IsFolderToWalk(const std::string& path) {
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

FolderListing ListFolder(const std::string& folder) {
    const auto unreadable = [&folder](const std::error_code& error) {
        return FolderListing{{}, cart::IoErrorText(error.value(), folder)};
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
    FolderListing listing;
    for (const fs::directory_entry& entry : sorted) {
        std::error_code ignored;
        const bool isLink = entry.is_symlink(ignored);
        // A link to a folder could lead back up: only links to other things count.
        const bool isFolder = entry.is_directory(ignored);
        if (isFolder && !isLink) {
            listing.entries.push_back({true, entry.path().filename().string()});
        } else if (!isFolder && HasCartEnding(entry.path())) {
            // FIFOs and devices too: their load refuses them without waiting.
            listing.entries.push_back({false, entry.path().filename().string()});
        }
    }
    return listing;
}

std::string EntryPath(const std::string& folder, const std::string& name) {
    // As std::filesystem joins them, without taking the folder's path apart for every cart.
    return folder.empty() || folder.back() == '/' ? folder + name : folder + '/' + name;
}

} // namespace cli
