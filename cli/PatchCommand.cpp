// The patch command: the texts read, the cart changed and saved, a failure told
// in one line, and the exit status that the verdict of the saved cart gives.

#include "PatchCommand.h"

#include "BootLogo.h"
#include "CartError.h"
#include "CartFiles.h"
#include "CartReport.h"
#include "CheckValues.h"
#include "FailureText.h"
#include "OutputWrite.h"
#include "ProgramName.h"
#include "ShownText.h"

#include <iostream>

namespace cli {

namespace {

// The texts are read before the cart, so that a wrong one leaves everything untouched.
struct Edits {
    std::optional<cart::TitleBytes> title;
    std::optional<std::uint8_t> cartType;
    std::optional<std::uint8_t> sgbType;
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
    return {ReadText<cart::TitleBytes>(options.title, "--title", cart::TitleFromText),
            ReadText<std::uint8_t>(options.cartType, "--cart-type", cart::TypeByte),
            ReadText<std::uint8_t>(options.sgbType, "--sgb-type", cart::TypeByte)};
}

void ApplyEdits(const Edits& edits, bool fixLogo, cart::Image& image) {
    // A title that is not given keeps its bytes, gaps and all.
    if (edits.title) {
        cart::StoreTitle(image, *edits.title);
    }
    if (edits.cartType) {
        cart::StoreField(image, cart::HeaderField::CartType, *edits.cartType);
    }
    if (edits.sgbType) {
        cart::StoreField(image, cart::HeaderField::SGBType, *edits.sgbType);
    }
    if (fixLogo) {
        cart::MendLogo(image);
    }
}

// The saved cart's verdict line on out, and its exit status: 1, with a line
// that the cart was saved all the same, where it will not start or where out
// fails (the make rule that runs patch stops either way).
int TellSaved(const std::string& destination, cart::Verdict verdict, std::ostream& out) {
    const bool starts =
        verdict == cart::Verdict::Starts || verdict == cart::Verdict::StartsWithWarnings;
    const std::string saved = ShownText(destination);
    const std::string stops = starts ? "" : ", but it will not start on the console";
    try {
        WriteOutput(out, saved + ": " + cart::VerdictText(verdict) + "\n", true);
    } catch (const OutputError& error) {
        throw OutputError(std::string(error.what()) + "; the cart was saved to " + saved + stops);
    }
    if (!starts) {
        std::cerr << ProgramName << ": " << saved << ": saved" << stops << "\n";
    }
    return starts ? 0 : 1;
}

} // namespace

int RunPatch(const PatchOptions& options, std::ostream& out) {
    const std::string destination = options.output.value_or(options.cart);
    try {
        const Edits edits = ReadEdits(options);
        // A failure before the edit is told of the cart, a later one of the destination.
        bool edited = false;
        cart::CartState cart;
        try {
            cart = cart::PatchCart(options.cart, destination, [&](cart::CartState& read) {
                edited = true;
                ApplyEdits(edits, options.fixLogo, read.CartImage);
                cart::StoreCheckValues(read);
            });
        } catch (const cart::CartError& error) {
            const std::string& path = edited ? destination : options.cart;
            throw Failure{ShownText(path), FailureText(error, path)};
        }
        // A cart on standard output has it to itself.
        std::ostream& told = cart::IsStandardOutput(destination) ? std::cerr : out;
        return TellSaved(destination, cart::CheckCart(cart).verdict, told);
    } catch (const Failure& failure) {
        std::cerr << ProgramName << ": " << failure.what << ": " << failure.why << "\n";
        return 1;
    }
}

} // namespace cli
