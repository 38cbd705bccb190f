// Running the real romwick-cli in a child with its output where a test wants it.

#include "CliRun.h"

#include "TestCarts.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace cli::testing {

namespace {

// Runs a program in a forked child whose standard output and error go to files, a pseudo-terminal,
// a pipe without a reader or a closed descriptor, then returns what it wrote and how it ended.
// RunCli and ReadByShell only build the arguments and leave the work to RunProgram. Output sent to
// files is read back after the child has ended, output to a terminal while it still runs. A child
// that fails to set itself up or to start the program exits with 127.
constexpr uid_t Nobody = 65534;

// The program where the plain user can run it: the build may lie in a folder
// closed to other users (a clone in a private folder), a copy in a temporary
// folder does not.
const std::string& CliForPlainUser() {
    // Both statics are made on the first call and shared by later ones; dir stands first because
    // path's initializer copies into it.
    static const cart::testing::TempDir dir;
    static const std::string path = [] {
        const std::string copy = dir.Path("romwick-cli");
        std::filesystem::copy_file(std::getenv("ROMWICK_CLI"), copy);
        // Mode 0755: after the switch of user the child is neither owner nor group, so the last
        // digit decides.
        std::filesystem::permissions(
            copy, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                      std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                      std::filesystem::perms::others_exec);
        return copy;
    }();
    return path;
}

// A pseudo-terminal's two ends, the program's end raw: bytes pass as written.
struct Terminal {
    int controller = -1;
    int program = -1;
};

Terminal OpenTerminal() {
    Terminal terminal;
    terminal.controller = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal.controller < 0 || ::grantpt(terminal.controller) != 0 ||
        ::unlockpt(terminal.controller) != 0) {
        // The program end stays -1 here, which is how RunProgram knows that there is no terminal.
        return {};
    }
    terminal.program = ::open(::ptsname(terminal.controller), O_RDWR | O_NOCTTY);
    // Without raw mode the terminal would turn a written \n into \r\n.
    termios modes{};
    if (terminal.program < 0 || ::tcgetattr(terminal.program, &modes) != 0) {
        return {};
    }
    ::cfmakeraw(&modes);
    ::tcsetattr(terminal.program, TCSANOW, &modes);
    return terminal;
}

// All that the program wrote to the terminal, till every writer closed it.
std::string ReadTerminal(int controller) {
    std::string text;
    char block[4096];
    for (;;) {
        const ssize_t got = ::read(controller, block, sizeof block);
        if (got > 0) {
            text.append(block, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            // EIO: the other end is closed.
            return text;
        }
    }
}

} // namespace

std::string TextOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Lines(const std::string& text) {
    // "a\n\nb\n" gives "a", "" and "b": the last newline adds no empty line, and an empty text
    // gives no lines.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

ProgramResult RunProgram(const std::vector<std::string>& argv, const RunWay& way) {
    const cart::testing::TempDir caught;
    const std::string outPath = way.output == OutputTo::File ? way.outFile : caught.Path("out");
    const std::string errPath = caught.Path("err");
    const Terminal terminal = way.output == OutputTo::Terminal ? OpenTerminal() : Terminal{};
    if (way.output == OutputTo::Terminal && terminal.program < 0) {
        return {};
    }
    int pipeEnds[2] = {-1, -1};
    if (way.output == OutputTo::ClosedPipe) {
        if (::pipe(pipeEnds) != 0) {
            return {};
        }
        // Closed before the program starts: its first write finds no reader.
        ::close(pipeEnds[0]);
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = way.output == OutputTo::Terminal ? terminal.program
                        : way.output == OutputTo::ClosedPipe
                            ? pipeEnds[1]
                            : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = way.output == OutputTo::Terminal
                            ? terminal.program
                            : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
            ::_exit(127);
        }
        // Closed only now: had 1 been free earlier, the open of errPath could have landed on it.
        if (way.output == OutputTo::Closed) {
            ::close(1);
        }
        if (way.output == OutputTo::Terminal) {
            ::close(terminal.controller);
        }
        // The user goes last, since without root the calls for the groups would be refused. A run
        // not started by root stays as it is.
        if (way.asPlainUser && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) {
            ::_exit(127);
        }
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ProgramResult result;
    // While this process held the program's end too, the read below would never see it closed.
    if (way.output == OutputTo::Terminal) {
        ::close(terminal.program);
        // Read before the wait: a terminal buffers little, and a child blocked on a full one would
        // never exit.
        result.out = ReadTerminal(terminal.controller);
        ::close(terminal.controller);
    }
    if (way.output == OutputTo::ClosedPipe) {
        ::close(pipeEnds[1]);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // An exit with 2 gives 2; a death by SIGPIPE, signal 13, gives 141.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (way.output == OutputTo::Caught) {
        result.out = TextOf(outPath);
    }
    // On a terminal both streams arrive mixed in out, and err stays empty.
    if (way.output != OutputTo::Terminal) {
        result.err = TextOf(errPath);
    }
    return result;
}

ProgramResult RunCli(std::vector<std::string> args, const RunWay& way) {
    args.insert(args.begin(), way.asPlainUser ? CliForPlainUser() : std::getenv("ROMWICK_CLI"));
    return RunProgram(args, way);
}

std::string ReadByShell(const std::string& word) {
    // The word is pasted in unquoted, so bash undoes its quoting: 'a'$'\n''b' comes back as a,
    // newline, b.
    return RunProgram({"bash", "-c", "printf %s " + word}).out;
}

} // namespace cli::testing
