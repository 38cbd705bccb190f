#pragma once

// The report on whether the console starts a cart, and why: a finding a check,
// each with the field it concerns and the mends it offers.

#include "CartImage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cart {

// Whether the console starts the cart that the program holds, as it stands.
enum class Verdict { NoCart, WillNotStart, StartsWithWarnings, Starts };
// "No cart loaded", "Will not start on the console", "Starts on the console, with warnings",
// "Starts on the console"
std::string VerdictText(Verdict verdict);

// Stops: the console does not start the cart. Warning: it starts, but something
// else is off. Note: for reading, or a check that holds.
enum class Severity { Stops, Warning, Note };

// The console that a finding is about, where only one acts on what it tells:
// GameBoy for the original and the others that compare the whole boot logo.
enum class Console { Any, GameBoy, ColorGameBoy, SuperGameBoy };

// A change to the cart that answers a finding.
enum class MendKind {
    WriteLogo,        // the console's boot logo
    StoreCheckValues, // the computed complement, then the computed checksum
    StoreFields,      // the values
    PadFile,          // the file padded to padTo bytes, then the values; the save's work
};
struct FieldValue {
    HeaderField field;
    std::vector<std::uint8_t> bytes; // as many as the field holds
    bool operator==(const FieldValue&) const = default;
};
struct Mend {
    MendKind kind;
    std::string text; // what it does: "Set the RAM size to none ($00)"
    std::vector<FieldValue> values{};
    std::uint64_t padTo = 0;
    bool operator==(const Mend&) const = default;
};

struct Finding {
    Severity severity;
    std::string text; // one line, plain words, values in decimal and hex
    // The field it concerns; none for the file's length.
    std::optional<HeaderField> field{};
    Console console = Console::Any;
    // None, one sound mend, or two for the user to pick from.
    std::vector<Mend> mends{};
    bool operator==(const Finding&) const = default;
};

struct CartReport {
    Verdict verdict;
    // Boot logo, header complement, global checksum, SGB, the new licensee (read,
    // or skipped by the console), ROM size, the ROM and RAM that the mapper
    // reaches, then the manufacturer code, cart type, mapper, RAM size,
    // destination, old licensee and version; none while no cart is loaded. A new
    // licensee that is unset and skipped, the mapper's reach where it tells of
    // nothing amiss and a manufacturer code that the cart lacks are left out.
    // Last, the title where it has been written over the manufacturer code that
    // the cart was loaded with.
    // A file shorter than the header gets its length first, and only the findings
    // whose bytes it has.
    std::vector<Finding> findings;
};
CartReport CheckCart(const CartState& cart);

} // namespace cart
