// The one-letter options of patch, each put as the long option that writes the
// same bytes.

#include "ShortOptions.h"

#include <string_view>
#include <utility>

namespace cli {

namespace {

struct Letter {
    char letter;
    std::string_view option;
    // The value written, for a letter that takes none; empty for a flag or a
    // letter that takes its value from the command line.
    std::string_view value;
    // The value from the command line follows the option as an argument of
    // its own, or, for an option that ends in '=', joined to it.
    bool takesValue;
};

constexpr Letter Letters[] = {
    {'t', "--title", "", true},
    {'i', "--game-id", "", true},
    {'k', "--licensee", "", true},
    {'l', "--old-licensee", "", true},
    {'n', "--rom-version", "", true},
    {'m', "--mapper", "", true},
    {'r', "--ram-size", "", true},
    {'o', "--output", "", true},
    {'p', "--pad=", "", true},
    {'c', "--cart-type", "$80", false},
    {'C', "--cart-type", "$C0", false},
    {'s', "--sgb-type", "$03", false},
    {'j', "--destination", "$01", false},
    {'v', "--fix-logo", "", false},
    {'q', "--quiet", "", false},
    {'h', "--help", "", false},
};

const Letter* FindLetter(char letter) {
    for (const Letter& row : Letters) {
        if (row.letter == letter) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

std::vector<std::string> ExpandShortOptions(int argc, char* argv[]) {
    std::vector<std::string> args;
    bool inPatch = false;
    bool commandSeen = false;
    for (int at = 1; at < argc; ++at) {
        const std::string arg = argv[at];
        if (!inPatch || arg.size() < 2 || arg[0] != '-' || arg[1] == '-') {
            // The command is the first word that is not an option.
            if (!commandSeen && !arg.starts_with('-')) {
                commandSeen = true;
                inPatch = arg == "patch";
            }
            args.push_back(arg);
            if (inPatch && arg == "--") {
                args.insert(args.end(), argv + at + 1, argv + argc);
                break;
            }
            continue;
        }
        for (std::size_t pos = 1; pos < arg.size(); ++pos) {
            const Letter* row = FindLetter(arg[pos]);
            if (row == nullptr) {
                // Left for the parser to refuse by its own name.
                args.push_back(std::string("-") + arg[pos]);
                continue;
            }
            const bool joined = row->option.ends_with('=');
            if (joined && pos + 1 == arg.size() && at + 1 == argc) {
                // No value to join: left for the parser to refuse, rather than
                // read as the option without one.
                args.push_back(std::string("-") + arg[pos]);
                break;
            }
            args.emplace_back(row->option);
            if (!row->value.empty()) {
                args.emplace_back(row->value);
            } else if (row->takesValue) {
                std::string value;
                if (pos + 1 < arg.size()) {
                    value = arg.substr(pos + 1);
                } else if (at + 1 < argc) {
                    value = argv[++at];
                } else {
                    break;
                }
                if (joined) {
                    args.back() += value;
                } else {
                    args.push_back(std::move(value));
                }
                break;
            }
        }
    }
    return args;
}

} // namespace cli
