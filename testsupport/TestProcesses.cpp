// Child processes started at a gate, as another user where asked.

#include "TestProcesses.h"

#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace cart::testing {

Gate::Gate() {
    int ends[2];
    // Close-on-exec keeps a program started from here from inheriting a write end, which would
    // hold the gate shut.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    read_ = ends[0];
    write_ = ends[1];
}

Gate::~Gate() {
    // Lets waiting children go even if the test ends before it opens the gate.
    Open();
    ::close(read_);
}

void Gate::Wait() {
    // The parent's end closes in the child, so that only the parent's close
    // ends the read.
    ::close(write_);
    char byte;
    // Blocks until read reports end of file, which comes once every copy of the write end is
    // closed, those inherited by other children included.
    while (::read(read_, &byte, 1) > 0) {
    }
}

void Gate::Open() {
    if (write_ >= 0) {
        ::close(write_);
        // Makes a second Open, such as the destructor's, do nothing instead of closing a number
        // that may since belong to another file.
        write_ = -1;
    }
}

pid_t StartChild(const std::function<int()>& work, const std::optional<uid_t>& user, Gate* gate) {
    const pid_t child = ::fork();
    if (child != 0) {
        return child;
    }
    // Groups and group ID change before setuid, which gives up the right to change them.
    if (user && (::setgroups(0, nullptr) != 0 || ::setgid(*user) != 0 || ::setuid(*user) != 0)) {
        ::_exit(101);
    }
    if (gate) {
        gate->Wait();
    }
    // Stays 100 if work throws, apart from 101 for a failed change of user.
    int status = 100;
    try {
        status = work();
    } catch (...) {
    }
    ::_exit(status);
}

int WaitChild(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child) {
        return -1;
    }
    // A child killed by signal 9 gives 137, as in a shell.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The child loops without end, so the caller has to kill it.
pid_t StartSwapping(const std::string& one, const std::string& other, const std::string& target,
                    uid_t user) {
    return StartChild(
        [&] {
            for (long i = 0;; ++i) {
                ::renameat2(AT_FDCWD, one.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
                // Pauses of several lengths, that a short save fits in now and then.
                const timespec pause{0, i % 8 * 5000};
                ::nanosleep(&pause, nullptr);
                struct stat first {};
                struct stat second {};
                // When neither name is a link any more, the link has been replaced, so it is made
                // again for later swaps.
                if (::lstat(one.c_str(), &first) == 0 && ::lstat(other.c_str(), &second) == 0 &&
                    !S_ISLNK(first.st_mode) && !S_ISLNK(second.st_mode)) {
                    ::unlink(other.c_str());
                    ::symlink(target.c_str(), other.c_str());
                }
            }
            return 0;
        },
        user);
}

} // namespace cart::testing
