// The walk of a path, one name at a time from its folder's descriptor: each
// name looked at without following it, each link checked by the rule for
// protected links and read, and the walk gone on from where it leads.

#include "Paths.h"

#include "CartError.h"
#include "IoError.h"
#include "OsFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <optional>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace cart {

namespace {

constexpr int LookFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
// As many links as the kernel follows in one path.
constexpr int MostLinks = 40;

// A name still to walk, and whether it is the given path's own last one.
struct Name {
    std::string text;
    bool lastOfPath = false;
};

// The names of path, "" and inner "." left out, pushed onto names last
// first, so that the next to walk is names.back().
void PushNamesOf(const std::string& path, bool markLast, std::vector<Name>& names) {
    const std::size_t below = names.size();
    std::size_t end = path.size();
    while (end > 0) {
        const std::size_t slash = path.rfind('/', end - 1);
        const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
        // "a/." is the folder a itself: a last "." stays.
        if (begin < end && (path.compare(begin, end - begin, ".") != 0 || names.size() == below)) {
            names.push_back({path.substr(begin, end - begin)});
        }
        end = slash == std::string::npos ? 0 : slash;
    }
    if (markLast && names.size() > below) {
        names[below].lastOfPath = true;
    }
}

Descriptor OpenStart(const std::string& path, bool absolute) {
    const int fd = ::openat(AT_FDCWD, absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        RaiseIoError(errno, path);
    }
    return Descriptor(fd);
}

struct stat StatusOf(int fd, const std::string& path) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        RaiseIoError(errno, path);
    }
    return status;
}

// /proc's links (/proc/self, /proc/self/fd/1) name open files and other
// processes' folders, which no path reaches: only the kernel follows them.
bool IsOnProc(int folder) {
    struct statfs system {};
    return ::fstatfs(folder, &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
}

std::string ReadLink(int link, const struct stat& status, const std::string& path) {
    std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
    for (;;) {
        const ssize_t length = ::readlinkat(link, "", target.data(), target.size());
        if (length < 0) {
            RaiseIoError(errno, path);
        }
        // Grown since it was looked at.
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

class Walk {
  public:
    // Where opened, the last name is opened with openFlags into it.
    Walk(const std::string& path, int openFlags, std::optional<File>* opened)
        : path_(path), openFlags_(openFlags), opened_(opened) {}

    FoundPath Run() {
        if (path_.empty()) {
            RaiseNotFound(false);
        }
        FoundPath found;
        found.path = path_;
        found.folder = OpenStart(path_, path_[0] == '/');
        PushNamesOf(path_, true, names_);
        mustBeFolder_ = path_.back() == '/';
        for (;;) {
            // Nothing left but the folder itself: "/", or a link to it.
            if (names_.empty()) {
                names_.push_back({"."});
            }
            const Name name = names_.back();
            names_.pop_back();
            atLastOfPath_ = atLastOfPath_ || name.lastOfPath;
            if (Step(found, name.text)) {
                return found;
            }
        }
    }

  private:
    // Walks one name from found.folder; true once found holds the last.
    bool Step(FoundPath& found, const std::string& name) {
        const bool last = names_.empty();
        if (last && opened_ && OpenLast(found, name, O_NOFOLLOW)) {
            return true;
        }
        const int fd = ::openat(found.folder.Fd(), name.c_str(), LookFlags);
        if (fd < 0) {
            if (errno == ENOENT && last && !opened_) {
                // Nothing there yet. A name with a slash after it can only be a
                // folder's, which no save makes.
                if (mustBeFolder_) {
                    RaiseIoError(EISDIR, path_);
                }
                found.name = name;
                return true;
            }
            Fail(errno);
        }
        Descriptor place(fd);
        const struct stat status = StatusOf(fd, path_);
        if (S_ISLNK(status.st_mode)) {
            if (++links_ > MostLinks) {
                RaiseIoError(ELOOP, path_);
            }
            return IsOnProc(found.folder.Fd()) ? StepThroughProc(found, name, last)
                                               : StepThroughLink(found, place, status, last);
        }
        if (!last) {
            if (!S_ISDIR(status.st_mode)) {
                RaiseIoError(ENOTDIR, path_);
            }
            found.folder = std::move(place);
            return false;
        }
        if (opened_) {
            // A link when it was opened, no more when looked at: again.
            if (++links_ > MostLinks) {
                RaiseIoError(ELOOP, path_);
            }
            names_.push_back({name});
            return false;
        }
        return Found(found, name, status);
    }

    bool StepThroughLink(FoundPath& found, const Descriptor& link, const struct stat& status,
                         bool last) {
        RefuseUnprotectedLink(found.folder.Fd(), status, path_);
        const std::string target = ReadLink(link.Fd(), status, path_);
        if (target.empty()) {
            RaiseNotFound(atLastOfPath_);
        }
        if (last && target.back() == '/') {
            mustBeFolder_ = true;
        }
        if (target[0] == '/') {
            found.folder = OpenStart(path_, true);
        }
        PushNamesOf(target, false, names_);
        return false;
    }

    bool StepThroughProc(FoundPath& found, const std::string& name, bool last) {
        if (last && opened_) {
            return OpenLast(found, name, 0);
        }
        const int fd = ::openat(found.folder.Fd(), name.c_str(), O_PATH | O_CLOEXEC);
        if (fd < 0) {
            Fail(errno);
        }
        Descriptor place(fd);
        const struct stat status = StatusOf(fd, path_);
        if (last) {
            found.throughOpenFile = true;
            return Found(found, name, status);
        }
        if (!S_ISDIR(status.st_mode)) {
            RaiseIoError(ENOTDIR, path_);
        }
        found.folder = std::move(place);
        return false;
    }

    // Opens the last name with follow added to the asked flags, through the
    // seam; false where it is a link to walk through.
    bool OpenLast(FoundPath& found, const std::string& name, int follow) {
        int fd;
        while ((fd = InstalledOsFiles().OpenAt(found.folder.Fd(), name.c_str(),
                                               openFlags_ | follow | O_CLOEXEC | O_NOCTTY, 0)) <
               0) {
            if (errno == ELOOP && follow == O_NOFOLLOW) {
                return false;
            }
            if (errno != EINTR) {
                Fail(errno);
            }
        }
        opened_->emplace(fd, path_);
        const struct stat status = (*opened_)->Status();
        found.throughOpenFile = follow == 0;
        return Found(found, name, status);
    }

    bool Found(FoundPath& found, const std::string& name, const struct stat& status) {
        if (mustBeFolder_ && !S_ISDIR(status.st_mode)) {
            RaiseIoError(ENOTDIR, path_);
        }
        found.name = name;
        found.exists = true;
        found.status = status;
        return true;
    }

    [[noreturn]] void Fail(int code) {
        if (code == ENOENT) {
            RaiseNotFound(atLastOfPath_);
        }
        RaiseIoError(code, path_);
    }

    const std::string& path_;
    const int openFlags_;
    std::optional<File>* opened_;
    std::vector<Name> names_; // the next to walk last
    bool mustBeFolder_ = false;
    bool atLastOfPath_ = false;
    int links_ = 0;
};

} // namespace

void RefuseUnprotectedLink(int folder, const struct stat& link, const std::string& path) {
    const struct stat shared = StatusOf(folder, path);
    if ((shared.st_mode & S_ISVTX) && (shared.st_mode & S_IWOTH) && link.st_uid != ::geteuid() &&
        link.st_uid != shared.st_uid) {
        throw CartError("'" + path +
                        "' is a link that another user made in a shared folder, and is not "
                        "followed");
    }
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
}

Descriptor::~Descriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

FoundPath FindPath(const std::string& path) {
    return Walk(path, 0, nullptr).Run();
}

File OpenPath(const std::string& path, int flags, FoundPath& found) {
    std::optional<File> opened;
    found = Walk(path, flags, &opened).Run();
    if (!opened) {
        RaiseNotFound(true);
    }
    return std::move(*opened);
}

} // namespace cart
