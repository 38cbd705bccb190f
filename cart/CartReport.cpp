// The report on a cart: whether the console starts it, from the findings on the
// header in their order.

#include "CartReport.h"

#include "Findings.h"

#include <algorithm>
#include <utility>

namespace cart {

std::string VerdictText(Verdict verdict) {
    switch (verdict) {
    case Verdict::NoCart:
        return "No cart loaded";
    case Verdict::WillNotStart:
        return "Will not start on the console";
    case Verdict::StartsWithWarnings:
        return "Starts on the console, with warnings";
    case Verdict::Starts:
        return "Starts on the console";
    }
    return "";
}

CartReport CheckCart(const CartState& cart) {
    if (!cart.CartLoaded) {
        return {Verdict::NoCart, {}};
    }
    const Image& image = cart.CartImage;
    // Each finding with the end of the header bytes it reads: a file that ends
    // before them lacks them, and gets no finding on them. What stops the console
    // first, then what tools and the other consoles meet, then what the header
    // says; last, a title written over the manufacturer code.
    std::pair<std::size_t, std::optional<Finding>> all[] = {
        {LogoOffset + LogoLength, LogoFinding(image)},
        {ComplementOffset + 1, ComplementFinding(image)},
        {HeaderEnd, CheckSumFinding(cart)},
        {OldLicenseeOffset + 1, SGBFinding(image)},
        {OldLicenseeOffset + 1, NewLicenseeFinding(image)},
        {ROMSizeOffset + 1, ROMSizeFinding(cart)},
        {ROMSizeOffset + 1, ROMReachFinding(image)},
        {RAMSizeOffset + 1, RAMFitFinding(image)},
        {ManufacturerCodeOffset + ManufacturerCodeLength, ManufacturerCodeFinding(image)},
        {CartTypeOffset + 1, CartTypeFinding(image)},
        {MapperOffset + 1, MapperFinding(image)},
        {RAMSizeOffset + 1, RAMSizeFinding(image)},
        {DestinationOffset + 1, DestinationFinding(image)},
        {OldLicenseeOffset + 1, OldLicenseeFinding(image)},
        {VersionOffset + 1, VersionFinding(image)}};
    std::vector<Finding> findings;
    if (cart.FileLength < HeaderEnd) {
        findings.push_back(LengthFinding(cart.FileLength));
    }
    for (auto& [end, finding] : all) {
        if (finding && end <= cart.FileLength) {
            findings.push_back(std::move(*finding));
        }
    }
    if (std::optional<Finding> title = TitleFinding(cart)) {
        findings.push_back(std::move(*title));
    }
    const auto any = [&findings](Severity severity) {
        return std::any_of(findings.begin(), findings.end(),
                           [severity](const Finding& f) { return f.severity == severity; });
    };
    const Verdict verdict = any(Severity::Stops)     ? Verdict::WillNotStart
                            : any(Severity::Warning) ? Verdict::StartsWithWarnings
                                                     : Verdict::Starts;
    return {verdict, std::move(findings)};
}

} // namespace cart
