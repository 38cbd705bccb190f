// romwick-cli: the cart core's check and patch from a shell, without a window.

#include "CheckCommand.h"
#include "PatchCommand.h"
#include "ProgramName.h"
#include "StandardOutput.h"

#include <CLI/CLI.hpp>

#include <sched.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <thread>

namespace cli {

namespace {

constexpr const char* ExitStatusHelp = "Exit status:\n"
                                       "  0  every cart starts on the console (warnings allowed)\n"
                                       "     and, for patch, the cart was saved\n"
                                       "  1  a cart will not start, or could not be read (with\n"
                                       "     --strict, also one with warnings); for patch, the\n"
                                       "     cart was not saved\n"
                                       "  2  a wrong command line\n";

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
    app.footer(ExitStatusHelp);

    CheckOptions check;
    check.jobs = ProcessorCount();
    CLI::App* checkCommand =
        app.add_subcommand("check", "Tell whether the console starts each cart, and why");
    checkCommand->add_flag("--json", check.json, "One JSON object per cart and line");
    checkCommand->add_flag("--strict", check.strict, "Exit with 1 also for a cart with warnings");
    checkCommand->add_flag("--verbose", check.verbose, "Every finding, also those that are right");
    checkCommand->add_option("-j,--jobs", check.jobs, "Carts checked at once (the processors)")
        ->check(JobCount())
        ->type_name("N");
    checkCommand
        ->add_option("PATH", check.paths,
                     "A cart, or a folder searched for *.gb, *.gbc, *.cgb, *.sgb")
        ->type_name("")
        ->required();
    checkCommand->footer(ExitStatusHelp);

    PatchOptions patch;
    CLI::App* patchCommand =
        app.add_subcommand("patch", "Change title and type bytes, store right check values, save");
    patchCommand->add_option("--title", patch.title, "Up to 15 characters")->type_name("TEXT");
    patchCommand->add_option("--cart-type", patch.cartType, "A number, or $ and hex digits")
        ->type_name("TEXT");
    patchCommand->add_option("--sgb-type", patch.sgbType, "A number, or $ and hex digits")
        ->type_name("TEXT");
    patchCommand->add_flag("--fix-logo", patch.fixLogo, "Write the console's boot logo");
    patchCommand->add_option("-o,--output", patch.output, "Save to OUT instead of onto CART")
        ->type_name("OUT");
    patchCommand->add_option("CART", patch.cart, "The cart")->required()->type_name("");
    patchCommand->footer(ExitStatusHelp);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& answer) {
        return PrintHelpOrVersion(app, answer);
    } catch (const CLI::CallForVersion& answer) {
        return PrintHelpOrVersion(app, answer);
    } catch (const CLI::ParseError& error) {
        const CLI::App* command = checkCommand->parsed()   ? checkCommand
                                  : patchCommand->parsed() ? patchCommand
                                                           : nullptr;
        const std::string name = command ? " " + command->get_name() : "";
        std::cerr << ProgramName << name << ": " << error.what() << " (try '" << ProgramName << name
                  << " --help')\n";
        return 2;
    }
    const int status =
        checkCommand->parsed() ? RunCheck(check, std::cout) : RunPatch(patch, std::cout);
    return console::FinishStandardOutput(ProgramName, status);
}

} // namespace

} // namespace cli

int main(int argc, char* argv[]) {
    return cli::RunCommandLine(argc, argv);
}
