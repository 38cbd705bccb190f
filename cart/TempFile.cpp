// The temporary file of a save: its random name beside the target, the removal
// of what a killed save left, and putting it in the target's place.

#include "TempFile.h"

#include "CartError.h"
#include "FileOpen.h"
#include "Folder.h"
#include "IoError.h"
#include "OsFiles.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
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
// Tries of a name that a clean-up removed before its lock was taken.
constexpr int MostMakings = 100;

std::string TempPrefix(const FoundPath& target) {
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

std::string TempName(const std::string& prefix) {
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> letter(0, RandomLetters.size() - 1);
    std::string name = prefix;
    for (std::size_t i = 0; i < RandomLength; ++i) {
        name += RandomLetters[letter(random)];
    }
    return name + std::string(TempEnd);
}

} // namespace

template <typename Make> std::string TempFile::MakeNamed(Make make) {
    for (int tries = 1;; ++tries) {
        std::string name = TempName(prefix_);
        try {
            make(name);
            return name;
        } catch (const CartIoError& e) {
            if (e.Code() != EEXIST || tries == 100) {
                throw;
            }
        }
    }
}

TempFile::TempFile(const FoundPath& target, mode_t mode)
    : target_(target), prefix_(TempPrefix(target)) {
    // What a killed save left under this name.
    RemoveLeftoversQuietly(target_.folder,
                           [&](const std::string& name) { return IsTempName(name, prefix_); });
    if (std::optional<File> unnamed = CreateUnnamed(target_.folder, mode, target_.path)) {
        file_.emplace(std::move(*unnamed));
        // Before it has any name that a clean-up could find.
        file_->Lock();
    } else {
        CreateNamed(mode);
    }
}

void TempFile::CreateNamed(mode_t mode) {
    for (int makings = 1;; ++makings) {
        name_ = MakeNamed([&](const std::string& name) {
            file_.emplace(CreateNew(target_.folder, name, mode, target_.path));
        });
        // Between the making and the lock, a clean-up may take the file for a
        // killed save's and remove it: then it is made again.
        bool stillNamed = false;
        try {
            file_->Lock();
            struct stat named {};
            stillNamed =
                ::fstatat(target_.folder.Fd(), name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                IsSameFile(named, file_->Status());
        } catch (const CartError&) {
            // No destructor removes what a failed constructor made.
            RemoveQuietly(target_.folder, name_);
            throw;
        }
        if (stillNamed) {
            return;
        }
        file_.reset();
        name_.clear();
        if (makings == MostMakings) {
            RaiseIoError(EEXIST, target_.path);
        }
    }
}

TempFile::~TempFile() {
    if (!name_.empty()) {
        RemoveQuietly(target_.folder, name_);
    }
}

const std::string& TempFile::Name() {
    if (name_.empty()) {
        name_ =
            MakeNamed([&](const std::string& name) { file_->LinkAs(target_.folder.Fd(), name); });
    }
    return name_;
}

void TempFile::CloseKeepingLock() {
    keeper_ = Descriptor(::fcntl(file_->Fd(), F_DUPFD_CLOEXEC, 0));
    file_->Close();
}

void TempFile::Placed() {
    name_.clear();
    SyncFolder(target_.folder, target_.path);
    keeper_ = Descriptor();
}

void TempFile::MoveToFreeName() {
    try {
        RenameIn(target_.folder, name_, target_.name, true, target_.path);
        return;
    } catch (const CartIoError& e) {
        if (e.Code() != EINVAL) {
            throw;
        }
    }
    // A file system that renames only over what is there (NFS): a second name,
    // which fails where one is there, then the first one removed.
    CallOrRaise(target_.path, [&] {
        return InstalledOsFiles().Link(keeper_.Fd(), target_.folder.Fd(), target_.name.c_str());
    });
    RemoveQuietly(target_.folder, name_);
}

void TempFile::PlaceAt() {
    try {
        if (name_.empty()) {
            file_->LinkAs(target_.folder.Fd(), target_.name);
            CloseKeepingLock();
        } else {
            CloseKeepingLock();
            MoveToFreeName();
        }
    } catch (const CartIoError& e) {
        if (e.Code() == EEXIST) {
            throw CartChanged(target_.path);
        }
        throw;
    }
    Placed();
}

bool TempFile::ReplaceAt() {
    Name();
    CloseKeepingLock();
    try {
        RenameIn(target_.folder, name_, target_.name, false, target_.path);
    } catch (const CartIoError& e) {
        if (e.Code() == EBUSY || e.Code() == EXDEV) {
            return false;
        }
        throw;
    }
    Placed();
    return true;
}

} // namespace cart
