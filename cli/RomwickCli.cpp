// romwick-cli: the cart core's check and patch from a shell, without a window.

#include "CheckCommand.h"
#include "OutputWrite.h"
#include "PatchCommand.h"
#include "ProgramName.h"
#include "ShortOptions.h"
#include "ShownText.h"
#include "StandardOutput.h"

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace cli {

namespace {

constexpr const char* FooterHelp =
    "A name or cart text with a control character or a byte that is not UTF-8\n"
    "is shown quoted as a shell reads it back: 'a'$'\\n''b'; in --json, a path\n"
    "that is not UTF-8 has its bytes in path_bytes too.\n"
    "\n"
    "Exit status:\n"
    "  0  check: every cart starts on the console (warnings allowed);\n"
    "     patch: the cart was saved, and starts on the console\n"
    "  1  check: a cart will not start, or a cart or folder could not be read\n"
    "     (with --strict, also a cart with warnings);\n"
    "     patch: the cart will not start (and was saved all the same), or it\n"
    "     could not be read or was not saved;\n"
    "     either: the output could not be written (and the run stopped there)\n"
    "  2  a wrong command line\n";

// A descriptor 0, 1 or 2 that the caller closed is taken by /dev/null, opened
// the wrong way round: no file of the run lands on it, and a write to it still
// fails as it would closed.
void HoldStandardDescriptors() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            // The lowest free descriptor: this one.
            ::open("/dev/null", descriptor == 0 ? O_WRONLY : O_RDONLY);
        }
    }
}

// "check and patch"
std::string CommandNames(const CLI::App& app) {
    const std::vector<const CLI::App*> commands = app.get_subcommands({});
    std::string names;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        names += (i == 0                     ? ""
                  : i + 1 == commands.size() ? " and "
                                             : ", ") +
                 commands[i]->get_name();
    }
    return names;
}

// The word where a command should stand, where it names none: the first that
// is not an option (the program's own options take no values).
std::optional<std::string> UnknownCommand(const CLI::App& app, int argc, char* argv[]) {
    const auto word =
        std::find_if(argv + 1, argv + argc, [](const char* arg) { return arg[0] != '-'; });
    const std::vector<const CLI::App*> commands = app.get_subcommands({});
    if (word == argv + argc ||
        std::any_of(commands.begin(), commands.end(),
                    [&](const auto* command) { return command->check_name(*word); })) {
        return std::nullopt;
    }
    return *word;
}

std::size_t ProcessorCount() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<std::size_t>(CPU_COUNT(&set));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

// A whole number from 1 to MaxJobs, blanks around it allowed; CLI11's own
// message would say only that the value is not in range.
constexpr std::size_t MaxJobs = 1024;
CLI::Validator JobCount() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            const std::size_t first = text.find_first_not_of(" \t");
            const std::size_t last = text.find_last_not_of(" \t");
            const std::string digits =
                first == std::string::npos ? "" : text.substr(first, last - first + 1);
            const bool whole = !digits.empty() && digits.size() <= 9 &&
                               digits.find_first_not_of("0123456789") == std::string::npos;
            if (!whole || std::stoul(digits) < 1 || std::stoul(digits) > MaxJobs) {
                return "takes a whole number from 1 to " + std::to_string(MaxJobs);
            }
            return "";
        },
        "");
}

// Names in the help as they are typed, "--pad[=FILL]": CLI11 shows a flag's
// value when none is joined, "{}", beside the name, and a blank before a value.
class TypedNames : public CLI::Formatter {
  public:
    std::string make_option_name(const CLI::Option* option, bool isPositional) const override {
        std::string name = CLI::Formatter::make_option_name(option, isPositional);
        for (std::size_t at; (at = name.find("{}")) != std::string::npos;) {
            name.erase(at, 2);
        }
        return name;
    }
    std::string make_option_opts(const CLI::Option* option) const override {
        std::string opts = CLI::Formatter::make_option_opts(option);
        if (opts.starts_with(" [=")) {
            opts.erase(0, 1);
        }
        return opts;
    }
};

// CLI11 flushes what it prints; written here as one piece, so that a failure keeps its reason.
int PrintHelpOrVersion(const CLI::App& app, const CLI::Error& answer) {
    std::ostringstream text;
    const int status = app.exit(answer, text);
    std::cout << text.str();
    return console::FinishStandardOutput(ProgramName, status);
}

// The options read into each command's own, then that command's run.
int RunCommandLine(int argc, char* argv[]) {
    CLI::App app("Checks and patches the headers of Game Boy and Color Game Boy cart images.",
                 ProgramName);
    app.set_version_flag("--version", std::string(ProgramName) + " " ROMWICK_VERSION,
                         "Print the version and exit");
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.require_subcommand(1);
    app.footer(FooterHelp);

    CheckOptions check;
    check.jobs = ProcessorCount();
    CLI::App* checkCommand =
        app.add_subcommand("check", "Tell whether the console starts each cart, and why");
    checkCommand->add_flag("--json", check.json, "One JSON object per cart and line");
    checkCommand->add_flag("--strict", check.strict, "Exit with 1 also for a cart with warnings");
    checkCommand->add_flag("--verbose", check.verbose,
                           "Every finding, also those that are right, with its mends");
    checkCommand->add_option("-j,--jobs", check.jobs, "Carts checked at once (the processors)")
        ->check(JobCount())
        ->type_name("N");
    checkCommand
        ->add_option("PATH", check.paths,
                     "A cart, or a folder searched for *.gb, *.gbc, *.cgb, *.sgb")
        ->type_name("")
        ->required();
    checkCommand->footer(FooterHelp);

    PatchOptions patch;
    CLI::App* patchCommand =
        app.add_subcommand("patch", "Change header fields, store right check values, save; a bad "
                                    "value exits with 1, a malformed command line with 2");
    patchCommand->formatter(std::make_shared<TypedNames>());
    patchCommand->add_option("--title", patch.title, "Up to 15 characters")->type_name("TEXT");
    patchCommand->add_option("--cart-type", patch.cartType, "A number, or $ and hex digits")
        ->type_name("TEXT");
    patchCommand->add_option("--sgb-type", patch.sgbType, "A number, or $ and hex digits")
        ->type_name("TEXT");
    patchCommand->add_flag("--fix-logo", patch.fixLogo, "Write the console's boot logo");
    const struct {
        const char* name;
        std::optional<std::string>& value;
        const char* help;
        const char* type;
    } fields[] = {
        {"--mapper", patch.mapper, "A name (\"help\" lists them) or a number", "NAME|N"},
        {"--rom-size", patch.romSize, "The ROM size code", "CODE"},
        {"--ram-size", patch.ramSize, "The RAM size code, or a size: 8KiB", "CODE|SIZE"},
        {"--destination", patch.destination, "japan, overseas, or the code", "WHERE"},
        {"--old-licensee", patch.oldLicensee, "The old licensee code", "N"},
        {"--licensee", patch.licensee, "The new licensee: two characters", "XX"},
        {"--rom-version", patch.romVersion, "The version number", "N"},
        {"--game-id", patch.gameId, "The manufacturer code: four capitals or digits", "XXXX"},
    };
    for (const auto& field : fields) {
        patchCommand->add_option(field.name, field.value, field.help)->type_name(field.type);
    }
    // A flag, so that the fill is only ever joined by '=': "--pad CART" pads CART.
    patchCommand
        ->add_flag("--pad{}", patch.pad,
                   "Pad to the smallest ROM size that holds the cart, with FILL ($FF)")
        ->type_name("[=FILL]");
    patchCommand->add_flag("--mend", patch.mend, "Make every mend that a finding offers alone");
    patchCommand->add_flag("-q,--quiet", patch.quiet,
                           "No lines of the fields that changed, nor warnings");
    patchCommand->add_flag("--dry-run", patch.dryRun, "Tell what would change; write nothing");
    patchCommand->add_option("-o,--output", patch.output, "Save to OUT instead of onto CART")
        ->type_name("OUT");
    patchCommand->add_option("CART", patch.cart, "The cart")->required()->type_name("");
    patchCommand->footer(FooterHelp);

    try {
        // CLI11 takes the arguments last first.
        std::vector<std::string> args = ExpandShortOptions(argc, argv);
        std::reverse(args.begin(), args.end());
        app.parse(args);
    } catch (const CLI::CallForHelp& answer) {
        return PrintHelpOrVersion(app, answer);
    } catch (const CLI::CallForVersion& answer) {
        return PrintHelpOrVersion(app, answer);
    } catch (const CLI::ParseError& error) {
        const CLI::App* command = checkCommand->parsed()   ? checkCommand
                                  : patchCommand->parsed() ? patchCommand
                                                           : nullptr;
        const std::string name = command ? " " + command->get_name() : "";
        const std::optional<std::string> unknown =
            command ? std::nullopt : UnknownCommand(app, argc, argv);
        const std::string why =
            unknown
                ? QuotedText(*unknown) + " is not a command; the commands are " + CommandNames(app)
                : ShownMessage(error.what(), std::vector<std::string>(argv + 1, argv + argc));
        std::cerr << ProgramName << name << ": " << why << " (try '" << ProgramName << name
                  << " --help')\n";
        return 2;
    }
    int status = 0;
    try {
        status = checkCommand->parsed() ? RunCheck(check, std::cout) : RunPatch(patch, std::cout);
    } catch (const OutputError& error) {
        // Told once: what could not be written is gone, and the end's check would tell it again.
        std::cerr << ProgramName << ": standard output: " << error.what() << "\n";
        return 1;
    }
    return console::FinishStandardOutput(ProgramName, status);
}

} // namespace

} // namespace cli

int main(int argc, char* argv[]) {
    cli::HoldStandardDescriptors();
    // A closed pipe is an output error like a full disk: told, and the run ends with 1.
    std::signal(SIGPIPE, SIG_IGN);
    return cli::RunCommandLine(argc, argv);
}
