// The temporary file of a save: its random name beside the target, the removal
// of what a killed save left, and putting it in the target's place.

#include "TempFile.h"

#include "CartError.h"
#include "FileOpen.h"

#include <algorithm>
#include <cerrno>
#include <random>
#include <string_view>

namespace cart {

namespace {

// Temporary files are named ".NAME.XXXXXX.romwick-save", with as much of NAME
// as the folder's longest name leaves room for, and a random part, so that a
// file or link that someone planted under one such name only makes the save
// try another.
constexpr std::string_view TempEnd = ".romwick-save";
constexpr std::size_t RandomLength = 6;
constexpr std::string_view RandomLetters =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

std::string TempPrefix(const PathParts& target) {
    const std::size_t room = LongestName(target.folder);
    const std::size_t extra = 2 + RandomLength + TempEnd.size();
    std::size_t length = std::min(target.name.size(), room > extra ? room - extra : 0);
    // Not in the middle of a UTF-8 letter.
    while (length > 0 && length < target.name.size() &&
           (static_cast<unsigned char>(target.name[length]) & 0xC0) == 0x80) {
        --length;
    }
    return "." + target.name.substr(0, length) + ".";
}

bool IsTempName(const std::string& name, const std::string& prefix) {
    return name.size() == prefix.size() + RandomLength + TempEnd.size() &&
           name.starts_with(prefix) && name.ends_with(TempEnd) &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                       name.end() - static_cast<std::ptrdiff_t>(TempEnd.size()),
                       [](char c) { return RandomLetters.find(c) != std::string_view::npos; });
}

std::string SaveTempPath(const PathParts& target, const std::string& prefix) {
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> letter(0, RandomLetters.size() - 1);
    std::string name = prefix;
    for (std::size_t i = 0; i < RandomLength; ++i) {
        name += RandomLetters[letter(random)];
    }
    // Not "//" at the start, which POSIX leaves open to mean something else.
    return (target.folder == "/" ? "" : target.folder) + "/" + name + std::string(TempEnd);
}

} // namespace

template <typename Make> std::string TempFile::MakeNamed(Make make) {
    for (int tries = 1;; ++tries) {
        std::string path = SaveTempPath(target_, prefix_);
        try {
            make(path);
            return path;
        } catch (const CartIoError& e) {
            if (e.Code() != EEXIST || tries == 100) {
                throw;
            }
        }
    }
}

TempFile::TempFile(const std::string& target, mode_t mode)
    : target_(SplitPath(target)), prefix_(TempPrefix(target_)) {
    // What a killed save left under this name.
    RemoveOwnFilesQuietly(target_.folder,
                          [&](const std::string& name) { return IsTempName(name, prefix_); });
    if (std::optional<File> unnamed = CreateUnnamed(target, mode)) {
        file_.emplace(std::move(*unnamed));
    } else {
        path_ = MakeNamed([&](const std::string& path) { file_.emplace(CreateNew(path, mode)); });
    }
}

TempFile::~TempFile() {
    if (!path_.empty()) {
        RemoveFileQuietly(path_);
    }
}

const std::string& TempFile::Path() {
    if (path_.empty()) {
        path_ = MakeNamed([&](const std::string& path) { file_->LinkAs(path); });
    }
    return path_;
}

void TempFile::PlaceAt(const std::string& target) {
    if (path_.empty()) {
        file_->LinkAs(target);
        file_->Close();
        SyncFolderOf(target);
    } else {
        file_->Close();
        ReplaceFile(path_, target);
        path_.clear();
    }
}

bool TempFile::ReplaceAt(const std::string& target) {
    Path();
    file_->Close();
    try {
        ReplaceFile(path_, target);
    } catch (const CartIoError& e) {
        if (e.Code() == EBUSY || e.Code() == EXDEV) {
            return false;
        }
        throw;
    }
    path_.clear();
    return true;
}

} // namespace cart
