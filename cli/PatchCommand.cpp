// The patch command: the texts read, the cart changed and saved, a failure told
// in one line, and the exit status that the verdict of the saved cart gives.

#include "PatchCommand.h"

#include "BootLogo.h"
#include "CartError.h"
#include "CartFiles.h"
#include "CartLoad.h"
#include "CartMends.h"
#include "CartPadding.h"
#include "CartReport.h"
#include "CheckValues.h"
#include "FailureText.h"
#include "FieldValues.h"
#include "MapperNames.h"
#include "OutputWrite.h"
#include "PatchChanges.h"
#include "ProgramName.h"
#include "ShownText.h"

#include <iostream>

namespace cli {

namespace {

// The texts are read before the cart, so that a wrong one leaves everything untouched.
struct Edits {
    std::optional<cart::TitleBytes> title;
    // The fields of one byte, each with its value.
    std::vector<std::pair<cart::HeaderField, std::uint8_t>> bytes;
    std::optional<std::array<std::uint8_t, cart::NewLicenseeLength>> licensee;
    std::optional<cart::ManufacturerCodeBytes> gameId;
    std::optional<std::uint8_t> padFill;
};

// A failure, told as "WHAT: why", each as ShownText shows it.
struct Failure {
    std::string what;
    std::string why;
};

template <typename Value, typename Read>
std::optional<Value> ReadText(const std::optional<std::string>& text, const std::string& option,
                              Read read) {
    if (!text) {
        return std::nullopt;
    }
    try {
        return read(*text);
    } catch (const cart::CartError& error) {
        throw Failure{option, ShownMessage(error.what(), {*text})};
    }
}

Edits ReadEdits(const PatchOptions& options) {
    Edits edits;
    edits.title = ReadText<cart::TitleBytes>(options.title, "--title", cart::TitleFromText);
    const struct {
        const std::optional<std::string>& text;
        const char* option;
        cart::HeaderField field;
        std::uint8_t (*read)(const std::string&);
    } bytes[] = {
        {options.cartType, "--cart-type", cart::HeaderField::CartType, cart::TypeByte},
        {options.sgbType, "--sgb-type", cart::HeaderField::SGBType, cart::TypeByte},
        {options.mapper, "--mapper", cart::HeaderField::Mapper, MapperValue},
        {options.romSize, "--rom-size", cart::HeaderField::ROMSize, ByteValue},
        {options.ramSize, "--ram-size", cart::HeaderField::RAMSize, RAMSizeValue},
        {options.destination, "--destination", cart::HeaderField::Destination, DestinationValue},
        {options.oldLicensee, "--old-licensee", cart::HeaderField::OldLicensee, ByteValue},
        {options.romVersion, "--rom-version", cart::HeaderField::Version, ByteValue},
    };
    for (const auto& byte : bytes) {
        if (const auto value = ReadText<std::uint8_t>(byte.text, byte.option, byte.read)) {
            edits.bytes.emplace_back(byte.field, *value);
        }
    }
    edits.licensee = ReadText<std::array<std::uint8_t, cart::NewLicenseeLength>>(
        options.licensee, "--licensee", LetterCode<cart::NewLicenseeLength>);
    edits.gameId = ReadText<cart::ManufacturerCodeBytes>(options.gameId, "--game-id", GameIdValue);
    if (options.pad) {
        edits.padFill = options.pad->empty()
                            ? cart::DefaultPadFill
                            : *ReadText<std::uint8_t>(options.pad, "--pad", ByteValue);
    }
    if (edits.gameId && edits.title && (*edits.title)[cart::ShortTitleLength] != 0) {
        throw Failure{"--title", "at most " + std::to_string(cart::ShortTitleLength) +
                                     " characters beside a game id"};
    }
    return edits;
}

// The edits in the order of the header, then the pad, so that the mends find
// the file's length as it will be saved; the check values are stored after.
void ApplyEdits(const Edits& edits, const PatchOptions& options, cart::CartState& cart) {
    cart::Image& image = cart.CartImage;
    // A title that is not given keeps its bytes, gaps and all.
    if (edits.title) {
        cart::StoreTitle(image, *edits.title);
    }
    if (edits.gameId) {
        cart::StoreField(image, cart::HeaderField::ManufacturerCode, *edits.gameId);
    }
    if (edits.licensee) {
        cart::StoreField(image, cart::HeaderField::NewLicensee, *edits.licensee);
    }
    for (const auto& [field, value] : edits.bytes) {
        cart::StoreField(image, field, value);
    }
    if (options.fixLogo) {
        cart::MendLogo(image);
    }
    if (edits.padFill) {
        // Too long a file is the cart's fault, wherever it is saved to.
        try {
            cart::PadToROMSize(cart, *edits.padFill);
        } catch (const cart::CartError& error) {
            throw Failure{ShownText(options.cart), error.what()};
        }
    }
    if (options.mend) {
        cart::MendAll(cart);
    }
}

// The warnings that the options of the SGB type, the mapper and the RAM size
// ask for, in the words of the saved cart's findings: SGB functions that the
// old licensee leaves off, a RAM size that the mapper has no use for or lacks.
std::string WarningLines(const PatchOptions& options, const cart::CartReport& report) {
    std::string lines;
    for (const cart::Finding& finding : report.findings) {
        if (finding.severity != cart::Severity::Warning || !finding.field) {
            continue;
        }
        const bool asked =
            (*finding.field == cart::HeaderField::SGBType && options.sgbType) ||
            (*finding.field == cart::HeaderField::RAMSize && (options.mapper || options.ramSize));
        if (asked) {
            lines += std::string(ProgramName) + ": warning: " + finding.text + "\n";
        }
    }
    return lines;
}

// The saved cart's verdict line on out, and its exit status: 1, with a line
// that the cart was saved all the same, where it will not start or where out
// fails (the make rule that runs patch stops either way).
int TellSaved(const std::string& destination, cart::Verdict verdict, bool dryRun,
              std::ostream& out) {
    const bool starts =
        verdict == cart::Verdict::Starts || verdict == cart::Verdict::StartsWithWarnings;
    const std::string saved = ShownText(destination);
    const std::string stops = starts ? "" : ", but it will not start on the console";
    try {
        WriteOutput(out, saved + ": " + cart::VerdictText(verdict) + "\n", true);
    } catch (const OutputError& error) {
        if (dryRun) {
            throw;
        }
        throw OutputError(std::string(error.what()) + "; the cart was saved to " + saved + stops);
    }
    if (!starts && !dryRun) {
        std::cerr << ProgramName << ": " << saved << ": saved" << stops << "\n";
    }
    return starts ? 0 : 1;
}

} // namespace

int RunPatch(const PatchOptions& options, std::ostream& out) {
    const std::string destination = options.output.value_or(options.cart);
    if (options.mapper && AsksForMapperNames(*options.mapper)) {
        WriteOutput(out, cart::MapperNamesText());
        return 0;
    }
    try {
        const Edits edits = ReadEdits(options);
        // A failure before the edit is told of the cart, a later one of the destination.
        bool edited = false;
        cart::CartState cart;
        cart::CartState before;
        const auto edit = [&](cart::CartState& read) {
            edited = true;
            before = read;
            ApplyEdits(edits, options, read);
            cart::StoreCheckValues(read);
        };
        try {
            if (options.dryRun) {
                cart = cart::ReadCart(options.cart);
                edit(cart);
            } else {
                cart = cart::PatchCart(options.cart, destination, edit);
            }
        } catch (const cart::CartError& error) {
            const std::string& path = edited ? destination : options.cart;
            throw Failure{ShownText(path), FailureText(error, path)};
        }
        const cart::CartReport report = cart::CheckCart(cart);
        if (!options.quiet) {
            std::cerr << ChangedFieldLines(before, cart) << WarningLines(options, report)
                      << std::flush;
        }
        // A cart on standard output has it to itself.
        std::ostream& told = cart::IsStandardOutput(destination) ? std::cerr : out;
        return TellSaved(destination, report.verdict, options.dryRun, told);
    } catch (const Failure& failure) {
        std::cerr << ProgramName << ": " << failure.what << ": " << failure.why << "\n";
        return 1;
    }
}

} // namespace cli
