#pragma once

// romwick's command line, read before Qt starts, so that --help, --version and
// a wrong command line need no display.

#include <optional>
#include <string>
#include <vector>

namespace shell {

// What the command line asks for: romwick [OPTION]... [CART].
struct CommandLine {
    enum class Action { OpenWindow, PrintHelp, PrintVersion, Refuse };
    Action action = Action::OpenWindow;
    // The cart to load once the window is up, as given.
    std::optional<std::string> cart;
    // The program's name and Qt's own options with their values, for
    // QApplication, ending in a null pointer as argv does.
    std::vector<char*> qtArguments;
    // Why the command line is refused, in one line.
    std::string error;
};

CommandLine ReadCommandLine(int argc, char* argv[]);

// Prints the help, the version or the refusal and gives the exit code; gives
// nothing when the window is to open.
std::optional<int> AnswerWithoutWindow(const CommandLine& line);

} // namespace shell
