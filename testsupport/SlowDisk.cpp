// A slow disk for the end-to-end tests, preloaded into a real program
// (LD_PRELOAD): each read of the file named in ROMWICK_SLOW_FILE (by any of its
// names) first waits 2 ms, so that a load of a 64 MB cart lasts seconds, as
// from a slow USB stick. Every other file reads as it does.

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace {

void WaitIfSlow(int fd) {
    const char* slow = std::getenv("ROMWICK_SLOW_FILE");
    struct stat slowFile {};
    struct stat read {};
    if (slow != nullptr && ::stat(slow, &slowFile) == 0 && ::fstat(fd, &read) == 0 &&
        slowFile.st_dev == read.st_dev && slowFile.st_ino == read.st_ino) {
        const timespec wait{0, 2'000'000};
        ::nanosleep(&wait, nullptr);
    }
}

template <typename Call> Call Next(const char* name) {
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

} // namespace

// Both names, for programs built with either size of off_t.
extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    static const auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    WaitIfSlow(fd);
    return next(fd, buffer, count, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
    static const auto next = Next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    WaitIfSlow(fd);
    return next(fd, buffer, count, offset);
}
