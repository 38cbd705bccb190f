// Reading romwick's command line before Qt starts: its options and cart, Qt's
// own options given on, and the help, version or refusal that needs no window.

#include "CommandLine.h"

#include "StandardOutput.h"

#include <algorithm>
#include <iostream>
#include <string_view>

namespace shell {
namespace {

constexpr const char* Usage = "Usage: romwick [OPTION]... [CART]\n";

constexpr const char* Help =
    "Edits the header of a Game Boy or Color Game Boy cart image: opens the\n"
    "window, and loads CART into it when one is given.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "  --         end the options, so that CART may begin with '-'\n"
    "\n"
    "Qt's own options (-platform NAME, -style NAME, -session ID, -reverse, ...),\n"
    "with one dash or two, and -style=NAME, -stylesheet=FILE are given on to Qt.\n";

struct QtOption {
    std::string_view name;
    bool takesValue;
    // Whether Qt also reads the value joined on as NAME=VALUE.
    bool joinable = false;
};

// The options that QApplication documents for every program, so that styles,
// platforms and a session manager's restart keep working.
constexpr QtOption QtOptions[] = {
    {"-platform", true},        {"-platformpluginpath", true},
    {"-platformtheme", true},   {"-plugin", true},
    {"-qwindowgeometry", true}, {"-qwindowicon", true},
    {"-qwindowtitle", true},    {"-session", true},
    {"-display", true},         {"-geometry", true},
    {"-style", true, true},     {"-stylesheet", true, true},
    {"-reverse", false},        {"-widgetcount", false},
};

// Qt reads each of its options with one dash or two, and only -style and
// -stylesheet with a joined value: any other NAME=VALUE it leaves unread.
const QtOption* FindQtOption(std::string_view argument, bool& joined) {
    const std::string_view name = argument.starts_with("--") ? argument.substr(1) : argument;
    const std::size_t equals = name.find('=');
    joined = equals != std::string_view::npos;
    const auto* option =
        std::find_if(std::begin(QtOptions), std::end(QtOptions),
                     [&](const QtOption& o) { return o.name == name.substr(0, equals); });
    if (option == std::end(QtOptions) || (joined && !option->joinable)) {
        return nullptr;
    }
    return option;
}

CommandLine Refused(std::string error) {
    CommandLine line;
    line.action = CommandLine::Action::Refuse;
    line.error = std::move(error);
    return line;
}

} // namespace

CommandLine ReadCommandLine(int argc, char* argv[]) {
    static char defaultName[] = "romwick";
    CommandLine line;
    line.qtArguments.push_back(argc > 0 ? argv[0] : defaultName);
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // A lone "-" names a file, as in most programs that take paths.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            if (line.cart) {
                return Refused("one cart at a time: '" + std::string(argument) + "' follows '" +
                               *line.cart + "'");
            }
            line.cart = argument;
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help") {
            line.action = CommandLine::Action::PrintHelp;
            return line;
        } else if (argument == "--version") {
            line.action = CommandLine::Action::PrintVersion;
            return line;
        } else {
            bool joined = false;
            const QtOption* qt = FindQtOption(argument, joined);
            if (!qt) {
                return Refused("unknown option '" + std::string(argument) + "'");
            }
            if (joined && argument.ends_with('=')) {
                return Refused("option '" + std::string(argument) + "' needs a value");
            }
            line.qtArguments.push_back(argv[i]);
            if (qt->takesValue && !joined) {
                if (++i == argc) {
                    return Refused("option '" + std::string(argument) + "' needs a value");
                }
                line.qtArguments.push_back(argv[i]);
            }
        }
    }
    line.qtArguments.push_back(nullptr);
    return line;
}

std::optional<int> AnswerWithoutWindow(const CommandLine& line) {
    switch (line.action) {
    case CommandLine::Action::OpenWindow:
        return std::nullopt;
    case CommandLine::Action::PrintHelp:
        std::cout << Usage << Help;
        return console::FinishStandardOutput("romwick", 0);
    case CommandLine::Action::PrintVersion:
        std::cout << "romwick " ROMWICK_VERSION "\n";
        return console::FinishStandardOutput("romwick", 0);
    case CommandLine::Action::Refuse:
        std::cerr << "romwick: " << line.error << "\n"
                  << Usage << "Try 'romwick --help' for more.\n";
        return 2;
    }
    return 2;
}

} // namespace shell
