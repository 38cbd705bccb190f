#pragma once

// The real romwick-cli run as a user runs it: its exit status and what it
// wrote, with its standard output caught, in a file, closed, a closed pipe or a
// terminal.

#include <string>
#include <vector>

namespace cli::testing {

struct ProgramResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Where the program's standard output goes.
enum class OutputTo {
    Caught,
    File,
    // Closed before the program starts, as by the shell's >&-.
    Closed,
    // A pipe whose reading end is closed.
    ClosedPipe,
    // A pseudo-terminal that takes standard error too, both caught in out,
    // byte for byte (no line discipline changes them).
    Terminal,
};

struct RunWay {
    // As the plain user nobody, when the tests run as root, for permissions to count.
    bool asPlainUser = false;
    OutputTo output = OutputTo::Caught;
    // For OutputTo::File.
    std::string outFile;
};

inline RunWay OutputOf(OutputTo output, const std::string& outFile = {}) {
    return {.asPlainUser = false, .output = output, .outFile = outFile};
}
inline RunWay ToFile(const std::string& path) {
    return OutputOf(OutputTo::File, path);
}
inline const RunWay AsPlainUser{.asPlainUser = true, .output = OutputTo::Caught, .outFile = {}};
inline const RunWay OnTerminal = OutputOf(OutputTo::Terminal);

std::string TextOf(const std::string& path);
std::vector<std::string> Lines(const std::string& text);

// Runs argv (found on PATH where it names no folder).
ProgramResult RunProgram(const std::vector<std::string>& argv, const RunWay& way = {});
// Runs romwick-cli with args.
ProgramResult RunCli(std::vector<std::string> args, const RunWay& way = {});

// The bytes that bash makes of a word of shell text: how a user's shell reads
// back a name that the program quoted.
std::string ReadByShell(const std::string& word);

} // namespace cli::testing
