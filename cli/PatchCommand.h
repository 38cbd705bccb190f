#pragma once

// The patch command: a cart's named fields changed, its check values stored, saved.

#include <optional>
#include <ostream>
#include <string>

namespace cli {

struct PatchOptions {
    std::string cart;
    std::optional<std::string> title;
    std::optional<std::string> cartType;
    std::optional<std::string> sgbType;
    bool fixLogo = false;
    // Each header field by its value as typed; see romwick-cli(1).
    std::optional<std::string> mapper;
    std::optional<std::string> romSize;
    std::optional<std::string> ramSize;
    std::optional<std::string> destination;
    std::optional<std::string> oldLicensee;
    std::optional<std::string> licensee;
    std::optional<std::string> romVersion;
    std::optional<std::string> gameId;
    // The fill as typed after "--pad="; empty for the default fill.
    std::optional<std::string> pad;
    // Every mend that a finding offers alone, after the edits.
    bool mend = false;
    // No lines of what changed.
    bool quiet = false;
    // Everything but the save: the changes and the verdict that the save would give.
    bool dryRun = false;
    // Onto the cart itself when not given.
    std::optional<std::string> output;
};

// Changes what the options name, stores correct check values, saves, and
// writes the saved cart's verdict line to out; gives the exit status: 0 where
// the saved cart starts on the console, 1 where it will not or was not saved.
// Raises OutputError, saying that the cart was saved, where out fails.
int RunPatch(const PatchOptions& options, std::ostream& out);

} // namespace cli
