// The report on a cart: whether the console starts it, and a finding on each
// header field that it reads.

#include "CartReport.h"

#include "BootLogo.h"
#include "CheckValues.h"
#include "HeaderCodes.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace cart {

namespace {

// The Color Game Boy compares only this much of it, the original Game Boy all.
constexpr std::size_t ColorLogoLength = LogoLength / 2;

// Hex as the type fields read it: "$" and at least `digits` upper-case digits.
std::string HexText(std::uint64_t value, std::size_t digits) {
    std::string text;
    do {
        text.insert(text.begin(), "0123456789ABCDEF"[value & 0xF]);
        value >>= 4;
    } while (value != 0 || text.size() < digits);
    return "$" + text;
}

// "231 ($E7)"
std::string ValueText(std::uint64_t value, std::size_t digits) {
    return std::to_string(value) + " (" + HexText(value, digits) + ")";
}

std::string ByteText(std::uint8_t value) {
    return ValueText(value, 2);
}

// Offsets and checksums, which span 16 bits.
std::string WordText(std::uint64_t value) {
    return ValueText(value, 4);
}

std::string SizeText(std::uint64_t value) {
    return ValueText(value, 1);
}

Finding LogoFinding(const Image& image) {
    const std::optional<std::size_t> wrong = FirstWrongLogoOffset(image);
    if (!wrong) {
        return {Severity::Note, "Boot logo: right."};
    }
    const std::size_t at = *wrong - LogoOffset;
    const std::string start = "Boot logo: wrong at " + WordText(*wrong) + ": ";
    if (at < ColorLogoLength) {
        return {Severity::Stops, start + "both consoles stop at start."};
    }
    // A cart for the Color Game Boy alone runs on the one console that starts it.
    if (image[CartTypeOffset] == ColorOnlyType) {
        return {Severity::Warning,
                start + "the Color Game Boy, the cart's only console, starts it."};
    }
    return {Severity::Stops, start + "the original Game Boy stops at start, the Color one not."};
}

Finding ComplementFinding(const Image& image) {
    const std::uint8_t stored = image[ComplementOffset];
    const std::uint8_t computed = HeaderComplement(image);
    if (stored == computed) {
        return {Severity::Note, "Header complement: right, " + ByteText(computed) + "."};
    }
    return {Severity::Stops, "Header complement: stored " + ByteText(stored) + ", computed " +
                                 ByteText(computed) + ": the console stops at start."};
}

// A file that ends before HeaderEnd: how long it is, and which header bytes it lacks.
Finding LengthFinding(std::uint64_t length) {
    const std::size_t from = std::max<std::size_t>(HeaderOffset, static_cast<std::size_t>(length));
    const std::size_t last = HeaderEnd - 1;
    const std::string lacks = from == last
                                  ? "header byte " + WordText(last)
                                  : "header bytes " + WordText(from) + " to " + WordText(last);
    return {Severity::Stops,
            "File: " + SizeText(length) + " bytes, lacks " + lacks + ": the console stops."};
}

Finding CheckSumFinding(const CartState& cart) {
    const std::uint16_t stored = StoredCheckSum(cart.CartImage);
    // A file shorter than the image has only some of its bytes.
    const std::uint16_t computed = FileCheckSum(cart.CartImage, cart.FileLength, cart.RestSum);
    if (stored == computed) {
        return {Severity::Note, "Global checksum: right, " + WordText(computed) + "."};
    }
    // The console never reads it; only emulators and flashers do.
    return {Severity::Warning, "Global checksum: stored " + WordText(stored) + ", computed " +
                                   WordText(computed) + ": emulators may warn."};
}

Finding SGBFinding(const Image& image) {
    const std::uint8_t type = image[SGBTypeOffset];
    const std::uint8_t licensee = image[OldLicenseeOffset];
    if (type != SGBFunctionsType) {
        return {Severity::Note, "SGB: type " + ByteText(type) + ": no Super Game Boy functions."};
    }
    if (licensee == SGBLicensee) {
        return {Severity::Note, "SGB: type " + ByteText(type) + ", old licensee " +
                                    ByteText(licensee) + ": Super Game Boy functions on."};
    }
    return {Severity::Warning, "SGB: type " + ByteText(type) + ", old licensee " +
                                   ByteText(licensee) + ", not " + ByteText(SGBLicensee) +
                                   ": Super Game Boy functions off."};
}

Finding ROMSizeFinding(const CartState& cart) {
    const std::uint8_t code = cart.CartImage[ROMSizeOffset];
    const std::string file = ", file " + SizeText(cart.FileLength) + " bytes: ";
    const std::optional<std::uint64_t> size = ROMSizeBytes(code);
    if (!size) {
        return {Severity::Warning,
                "ROM size: unknown code " + ByteText(code) + file + "tools may refuse it."};
    }
    const std::uint64_t declared = *size;
    if (declared == cart.FileLength) {
        return {Severity::Note,
                "ROM size: " + SizeText(declared) + " bytes, as code " + ByteText(code) + " says."};
    }
    return {Severity::Warning,
            "ROM size: declared " + SizeText(declared) + file +
                (cart.FileLength < declared ? "banks are missing." : "tools may drop the rest.")};
}

Finding CartTypeFinding(const Image& image) {
    const std::uint8_t type = image[CartTypeOffset];
    const std::string start = "Cart type: " + ByteText(type) + ": ";
    if (type == BothConsolesType) {
        return {Severity::Note, start + "Color functions, runs on both consoles."};
    }
    if (type == ColorOnlyType) {
        return {Severity::Note, start + "Color Game Boy only."};
    }
    if ((type & ColorModeBit) == 0) {
        return {Severity::Note, start + "plain Game Boy mode on both consoles."};
    }
    if ((type & SpecialModeBits) != 0) {
        return {Severity::Note,
                start + "unusual; the Color Game Boy starts it in a special, non-Color mode."};
    }
    return {Severity::Note, start + "unusual; the Color Game Boy starts it in Color mode."};
}

Finding MapperFinding(const Image& image) {
    const std::uint8_t mapper = image[MapperOffset];
    const std::optional<std::string_view> name = MapperName(mapper);
    if (!name) {
        return {Severity::Note,
                "Mapper: unknown (" + HexText(mapper, 2) + "): emulators may not run it."};
    }
    return {Severity::Note, "Mapper: " + std::string(*name) + " (" + HexText(mapper, 2) + ")."};
}

Finding RAMSizeFinding(const Image& image) {
    const std::uint8_t code = image[RAMSizeOffset];
    const std::optional<std::string_view> size = RAMSizeName(code);
    if (!size) {
        return {Severity::Note, "RAM size: unknown code " + ByteText(code) + "."};
    }
    return {Severity::Note, "RAM size: " + std::string(*size) + ", code " + ByteText(code) + "."};
}

Finding DestinationFinding(const Image& image) {
    const std::uint8_t destination = image[DestinationOffset];
    const std::string_view where = DestinationName(destination).value_or("unknown");
    return {Severity::Note,
            "Destination: " + std::string(where) + ", " + ByteText(destination) + "."};
}

Finding VersionFinding(const Image& image) {
    return {Severity::Note, "Version: " + ByteText(image[VersionOffset]) + "."};
}

// Only where a title written since the load has taken the bytes of the cart's
// manufacturer code. The code is capitals and digits, safe in any output.
std::optional<Finding> TitleFinding(const CartState& cart) {
    const auto stored = cart.CartImage.begin() + ManufacturerCodeOffset;
    if (!cart.LoadedCode || cart.FileLength < ManufacturerCodeOffset + ManufacturerCodeLength ||
        std::equal(cart.LoadedCode->begin(), cart.LoadedCode->end(), stored)) {
        return std::nullopt;
    }
    return Finding{Severity::Note, "Title: runs into manufacturer code " +
                                       ManufacturerCodeText(*cart.LoadedCode) +
                                       ": the code is gone."};
}

} // namespace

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
    // before them lacks them, and gets no finding on them.
    const std::pair<std::size_t, Finding> all[] = {
        {LogoOffset + LogoLength, LogoFinding(image)},
        {ComplementOffset + 1, ComplementFinding(image)},
        {HeaderEnd, CheckSumFinding(cart)},
        {OldLicenseeOffset + 1, SGBFinding(image)},
        {ROMSizeOffset + 1, ROMSizeFinding(cart)},
        {CartTypeOffset + 1, CartTypeFinding(image)},
        {MapperOffset + 1, MapperFinding(image)},
        {RAMSizeOffset + 1, RAMSizeFinding(image)},
        {DestinationOffset + 1, DestinationFinding(image)},
        {VersionOffset + 1, VersionFinding(image)}};
    std::vector<Finding> findings;
    if (cart.FileLength < HeaderEnd) {
        findings.push_back(LengthFinding(cart.FileLength));
    }
    for (const auto& [end, finding] : all) {
        if (end <= cart.FileLength) {
            findings.push_back(finding);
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
