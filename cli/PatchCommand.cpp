// The patch command: the texts read, the cart changed and saved, a failure told in one line.

#include "PatchCommand.h"

#include "BootLogo.h"
#include "CartError.h"
#include "CartFiles.h"
#include "CartReport.h"
#include "CheckValues.h"
#include "ProgramName.h"

#include <iostream>

namespace cli {

namespace {

// The texts are read before the cart, so that a wrong one leaves everything untouched.
struct Edits {
    std::optional<cart::TitleBytes> title;
    std::optional<std::uint8_t> cartType;
    std::optional<std::uint8_t> sgbType;
};

// A failure, told as "WHAT: why".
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
        throw Failure{option, error.what()};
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
            throw Failure{edited ? destination : options.cart, error.what()};
        }
        // A cart on standard output has it to itself.
        std::ostream& told = cart::IsStandardOutput(destination) ? std::cerr : out;
        told << destination << ": " << cart::VerdictText(cart::CheckCart(cart).verdict) << "\n";
        return 0;
    } catch (const Failure& failure) {
        std::cerr << ProgramName << ": " << failure.what << ": " << failure.why << "\n";
        return 1;
    }
}

} // namespace cli
