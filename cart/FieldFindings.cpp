// The report's finding on each header field that the console or a tool reads:
// what it holds, and whether that is right.

#include "Findings.h"

#include "BootLogo.h"
#include "CheckValues.h"
#include "HeaderCodes.h"
#include "NumberText.h"

#include <algorithm>

namespace cart {

namespace {

// The Color Game Boy compares only this much of it, the original Game Boy all.
constexpr std::size_t ColorLogoLength = LogoLength / 2;

} // namespace

// A file that ends before HeaderEnd: how long it is, and which header bytes it lacks.
Finding LengthFinding(std::uint64_t length) {
    // CheckCart calls this only for a length below HeaderEnd, so the cast loses nothing. The
    // larger of the two starts the range at the header even for an empty file, where the bytes
    // before it are missing too.
    const std::size_t from = std::max<std::size_t>(HeaderOffset, static_cast<std::size_t>(length));
    const std::size_t last = HeaderEnd - 1;
    // Both ends are inclusive: a file of HeaderEnd - 1 bytes lacks just the last one, and from
    // equals last.
    const std::string lacks = from == last
                                  ? "header byte " + WordText(last)
                                  : "header bytes " + WordText(from) + " to " + WordText(last);
    return {Severity::Stops,
            "File: " + SizeText(length) + " bytes, lacks " + lacks + ": the console stops."};
}

Finding LogoFinding(const Image& image) {
    const std::optional<std::size_t> wrong = FirstWrongLogoOffset(image);
    // The first wrong byte is enough to tell the consoles apart: where it lies in the second half,
    // the first half is known to be right.
    if (!wrong) {
        return {Severity::Note, "Boot logo: right.", HeaderField::Logo};
    }
    // Counted from the logo's start to compare with ColorLogoLength, while the text gives the
    // offset in the file.
    const std::size_t at = *wrong - LogoOffset;
    const std::string start = "Boot logo: wrong at " + WordText(*wrong) + ": ";
    if (at < ColorLogoLength) {
        return {Severity::Stops,
                start + "both consoles stop at start.",
                HeaderField::Logo,
                Console::Any,
                {LogoMend()}};
    }
    // A cart for the Color Game Boy alone runs on the one console that starts it.
    if (FieldByte(image, HeaderField::CartType) == ColorOnlyType) {
        // A Warning and not Stops, since CheckCart turns a single Stops into the verdict that the
        // cart will not start.
        return {Severity::Warning,
                start + "the Color Game Boy, the cart's only console, starts it.",
                HeaderField::Logo,
                Console::ColorGameBoy,
                {LogoMend()}};
    }
    // Stops although one console starts it: the cart type does not rule out the original Game Boy,
    // so the verdict follows the stricter console.
    return {Severity::Stops,
            start + "the original Game Boy stops at start, the Color one not.",
            HeaderField::Logo,
            Console::GameBoy,
            {LogoMend()}};
}

Finding ComplementFinding(const Image& image) {
    const std::uint8_t stored = FieldByte(image, HeaderField::Complement);
    // Computed afresh from the title up to, but not including, the complement byte, wrapping at 8
    // bits. Covered bytes 0x01 and 0x02 alone would take 0 to 0xFE and then 0xFB.
    const std::uint8_t computed = HeaderComplement(image);
    if (stored == computed) {
        return {Severity::Note, "Header complement: right, " + ByteText(computed) + ".",
                HeaderField::Complement};
    }
    return {Severity::Stops,
            "Header complement: stored " + ByteText(stored) + ", computed " + ByteText(computed) +
                ": the console stops at start.",
            HeaderField::Complement,
            Console::Any,
            {CheckValuesMend()}};
}

// Takes the whole cart and not just the image, because the sum also needs the file's length and
// the sum of the bytes after the image.
Finding CheckSumFinding(const CartState& cart) {
    const std::uint16_t stored = StoredCheckSum(cart.CartImage);
    // A file shorter than the image has only some of its bytes.
    const std::uint16_t computed = FileCheckSum(cart.CartImage, cart.FileLength, cart.RestSum);
    // The computed sum leaves out the two stored bytes, so storing it does not change it. It keeps
    // the low 16 bits: a total of 0x12345 is compared as 0x2345.
    if (stored == computed) {
        return {Severity::Note, "Global checksum: right, " + WordText(computed) + ".",
                HeaderField::CheckSum};
    }
    // The console never reads it; only emulators and flashers do.
    return {Severity::Warning,
            "Global checksum: stored " + WordText(stored) + ", computed " + WordText(computed) +
                ": emulators may warn.",
            HeaderField::CheckSum,
            Console::Any,
            {CheckValuesMend()}};
}

Finding SGBFinding(const Image& image) {
    const std::uint8_t type = FieldByte(image, HeaderField::SGBType);
    const std::uint8_t licensee = FieldByte(image, HeaderField::OldLicensee);
    const std::string start = "SGB: type " + ByteText(type);
    // The type is judged first: without it the functions are off whatever the licensee, so the
    // text leaves the licensee out.
    if (type != SGBFunctionsType) {
        return {Severity::Note, start + ": no Super Game Boy functions.", HeaderField::SGBType,
                Console::SuperGameBoy};
    }
    if (licensee == SGBLicensee) {
        return {Severity::Note,
                start + ", old licensee " + ByteText(licensee) + ": Super Game Boy functions on.",
                HeaderField::SGBType, Console::SuperGameBoy};
    }
    // Both bytes have to agree for the functions. The cart still starts without them, hence no
    // Stops.
    return {Severity::Warning,
            start + ", old licensee " + ByteText(licensee) + ", not " + ByteText(SGBLicensee) +
                ": Super Game Boy functions off.",
            HeaderField::SGBType, Console::SuperGameBoy, SGBMends(image)};
}

Finding ROMSizeFinding(const CartState& cart) {
    const std::uint8_t code = FieldByte(cart.CartImage, HeaderField::ROMSize);
    const std::string file = ", file " + SizeText(cart.FileLength) + " bytes: ";
    const ROMSizeRow* size = FindROMSize(code);
    // An unknown code declares no size, so there is nothing to compare the file with and no mend
    // to offer.
    if (!size) {
        return {Severity::Warning,
                "ROM size: unknown code " + ByteText(code) + file + "tools may refuse it.",
                HeaderField::ROMSize};
    }
    const std::uint64_t declared = size->Bytes();
    // Only an exact match is right. With 32768 bytes declared, a file of 32767 is told that banks
    // are missing, and one of 40000 that tools may drop the rest.
    if (declared == cart.FileLength) {
        return {Severity::Note,
                "ROM size: " + SizeText(declared) + " bytes, as code " + ByteText(code) + " says.",
                HeaderField::ROMSize};
    }
    return {Severity::Warning,
            "ROM size: declared " + SizeText(declared) + file +
                (cart.FileLength < declared ? "banks are missing." : "tools may drop the rest."),
            HeaderField::ROMSize, Console::Any, ROMSizeMends(cart.FileLength, declared)};
}

Finding CartTypeFinding(const Image& image) {
    const std::uint8_t type = FieldByte(image, HeaderField::CartType);
    const std::string start = "Cart type: " + ByteText(type) + ": ";
    std::string says;
    // The two usual values are tested whole before the bits: both have the Color mode bit set, and
    // would otherwise be called unusual below.
    if (type == BothConsolesType) {
        says = "Color functions, runs on both consoles.";
    } else if (type == ColorOnlyType) {
        says = "Color Game Boy only.";
    } else if ((type & ColorModeBit) == 0) {
        // The special mode bits count only once the Color mode bit is set, so this test has to
        // come before theirs.
        says = "plain Game Boy mode on both consoles.";
    } else if ((type & SpecialModeBits) != 0) {
        says = "unusual; the Color Game Boy starts it in a special, non-Color mode.";
    } else {
        says = "unusual; the Color Game Boy starts it in Color mode.";
    }
    // A Note for every value, so the cart type by itself does not change the verdict.
    return {Severity::Note, start + says, HeaderField::CartType, Console::ColorGameBoy};
}

Finding MapperFinding(const Image& image) {
    const std::uint8_t mapper = FieldByte(image, HeaderField::Mapper);
    // ROMReachFinding and RAMFitFinding give nothing for a mapper without a row, which leaves this
    // warning to tell of it.
    if (!FindMapper(mapper)) {
        return {Severity::Warning, "Mapper: " + MapperText(mapper) + ": emulators may not run it.",
                HeaderField::Mapper};
    }
    return {Severity::Note, "Mapper: " + MapperText(mapper) + ".", HeaderField::Mapper};
}

Finding RAMSizeFinding(const Image& image) {
    const std::uint8_t code = FieldByte(image, HeaderField::RAMSize);
    const RAMSizeRow* size = FindRAMSize(code);
    // Only whether the code is known is judged here; RAMFitFinding sets it against the mapper, so
    // a cart can get a finding from each.
    if (!size) {
        return {Severity::Warning, "RAM size: unknown code " + ByteText(code) + ".",
                HeaderField::RAMSize};
    }
    return {Severity::Note,
            "RAM size: " + std::string(size->size) + ", code " + ByteText(code) + ".",
            HeaderField::RAMSize};
}

Finding DestinationFinding(const Image& image) {
    const std::uint8_t destination = FieldByte(image, HeaderField::Destination);
    const CodeRow* row = FindDestination(destination);
    // An unknown destination is named as such but stays a Note, as it has no bearing on starting.
    const std::string where = row ? std::string(row->name) : "unknown";
    return {Severity::Note, "Destination: " + where + ", " + ByteText(destination) + ".",
            HeaderField::Destination};
}

Finding OldLicenseeFinding(const Image& image) {
    return {Severity::Note,
            "Old licensee: " + OldLicenseeText(FieldByte(image, HeaderField::OldLicensee)) + ".",
            HeaderField::OldLicensee};
}

// Only where the cart holds one. The code is capitals and digits, safe in any output.
std::optional<Finding> ManufacturerCodeFinding(const Image& image) {
    const std::optional<ManufacturerCodeBytes> code = HeldManufacturerCode(image);
    if (!code) {
        return std::nullopt;
    }
    return Finding{Severity::Note, "Manufacturer code: " + ManufacturerCodeText(*code) + ".",
                   HeaderField::ManufacturerCode};
}

Finding VersionFinding(const Image& image) {
    return {Severity::Note, "Version: " + ByteText(FieldByte(image, HeaderField::Version)) + ".",
            HeaderField::Version};
}

// Only where a title written since the load has taken the bytes of the cart's
// manufacturer code. The code is capitals and digits, safe in any output.
std::optional<Finding> TitleFinding(const CartState& cart) {
    const auto stored = cart.CartImage.begin() + ManufacturerCodeOffset;
    // The order matters: the code is compared only once there is one. The length is tested here
    // because CheckCart adds this finding after its loop, without the end test that the others
    // get.
    if (!cart.LoadedCode || cart.FileLength < ManufacturerCodeOffset + ManufacturerCodeLength ||
        std::equal(cart.LoadedCode->begin(), cart.LoadedCode->end(), stored)) {
        return std::nullopt;
    }
    // The text takes the code from LoadedCode, as the image now holds title bytes in its place.
    return Finding{Severity::Note,
                   "Title: runs into manufacturer code " + ManufacturerCodeText(*cart.LoadedCode) +
                       ": the code is gone.",
                   HeaderField::Title};
}

} // namespace cart
