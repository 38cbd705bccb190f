// The checks of header codes against each other: the new licensee against the
// old, and the ROM and RAM sizes against what the mapper reaches.

#include "Findings.h"

#include "HeaderCodes.h"
#include "NumberText.h"

#include <algorithm>

namespace cart {

namespace {

// "8 KiB", "2 MiB"
std::string AmountText(std::uint64_t bytes) {
    return bytes % MiB == 0 ? std::to_string(bytes / MiB) + " MiB"
                            : std::to_string(bytes / KiB) + " KiB";
}

// Both spellings of "none" that carts hold: the letters "00", or nothing.
bool NewLicenseeSet(std::span<const std::uint8_t> code) {
    const auto all = [code](std::uint8_t byte) {
        return std::all_of(code.begin(), code.end(), [byte](std::uint8_t b) { return b == byte; });
    };
    return !all('0') && !all(0);
}

// Where a size stands against what the mapper reaches; MBC3's codes also stand
// for MBC30, which reaches further. A limit of 0 is none.
enum class Reach { Within, ByMBC30, Past };
Reach ReachOf(std::uint64_t bytes, std::uint64_t limit, std::uint64_t mbc30Limit) {
    if (limit == 0 || bytes <= limit) {
        return Reach::Within;
    }
    return mbc30Limit != 0 && bytes <= mbc30Limit ? Reach::ByMBC30 : Reach::Past;
}

// A size that the mapper does not reach, limitText telling how far it does.
Finding PastReach(Reach reach, HeaderField field, const std::string& start, const MapperRow& mapper,
                  std::uint64_t mbc30Limit, const std::string& limitText) {
    if (reach == Reach::ByMBC30) {
        return {Severity::Note, start + "needs an MBC30, as on one official cart.", field};
    }
    const std::string reaches = mbc30Limit != 0 ? AmountText(mbc30Limit) + ", as MBC30" : limitText;
    return {Severity::Warning, start + MapperText(mapper.code) + " reaches " + reaches + ".",
            field};
}

} // namespace

std::optional<Finding> NewLicenseeFinding(const Image& image) {
    const std::uint8_t old = FieldByte(image, HeaderField::OldLicensee);
    const std::span<const std::uint8_t> code = FieldBytes(image, HeaderField::NewLicensee);
    if (old == SGBLicensee) {
        return Finding{Severity::Note, "New licensee: " + NewLicenseeText(code) + ".",
                       HeaderField::NewLicensee};
    }
    if (!NewLicenseeSet(code)) {
        return std::nullopt;
    }
    // The Color Game Boy picks an old cart's colours from the licensee it reads.
    return Finding{Severity::Note,
                   "New licensee: " + NewLicenseeText(code) + ", ignored: old licensee " +
                       ByteText(old) + ", not " + HexText(SGBLicensee, 2) + ".",
                   HeaderField::NewLicensee, Console::ColorGameBoy};
}

std::optional<Finding> ROMReachFinding(const Image& image) {
    const MapperRow* mapper = FindMapper(FieldByte(image, HeaderField::Mapper));
    const std::uint8_t code = FieldByte(image, HeaderField::ROMSize);
    const ROMSizeRow* size = FindROMSize(code);
    if (!mapper || !size) {
        return std::nullopt;
    }
    const MapperReach& reach = mapper->reach;
    const Reach where = ReachOf(size->Bytes(), reach.rom, reach.mbc30ROM);
    if (where == Reach::Within) {
        return std::nullopt;
    }
    return PastReach(where, HeaderField::ROMSize, "ROM size: " + ROMSizeText(code) + ": ", *mapper,
                     reach.mbc30ROM, AmountText(reach.rom));
}

std::optional<Finding> RAMFitFinding(const Image& image) {
    const MapperRow* mapper = FindMapper(FieldByte(image, HeaderField::Mapper));
    const std::uint8_t code = FieldByte(image, HeaderField::RAMSize);
    if (!mapper) {
        return std::nullopt;
    }
    // Made only for a finding: most carts get none.
    const auto start = [code] { return "RAM size: " + RAMSizeText(code); };
    if (mapper->ramCode == RAMCode::None && code != 0) {
        // MBC2 and MBC7 have memory of their own, which the code does not size.
        const std::string why =
            mapper->Has(HasRAM) ? ": " + MapperText(mapper->code) + " wants " + RAMSizeText(0) + "."
                                : ", but " + MapperText(mapper->code) + " has no RAM.";
        return Finding{Severity::Warning,
                       start() + why,
                       HeaderField::RAMSize,
                       Console::Any,
                       {SetFieldMend(HeaderField::RAMSize, 0, RAMSizeText(0))}};
    }
    if (mapper->ramCode == RAMCode::Sized && code == 0) {
        return Finding{Severity::Warning,
                       start() + ", but " + MapperText(mapper->code) + " has RAM.",
                       HeaderField::RAMSize};
    }
    const RAMSizeRow* size = FindRAMSize(code);
    if (!size || code == 0 || code == UnusedRAMSizeCode) {
        return std::nullopt;
    }
    const MapperReach& reach = mapper->reach;
    const ROMSizeRow* rom = FindROMSize(FieldByte(image, HeaderField::ROMSize));
    const bool largeROM = reach.largeROM != 0 && rom && rom->Bytes() >= reach.largeROM;
    const std::uint64_t limit = largeROM ? reach.ramBesideLargeROM : reach.ram;
    const std::uint64_t mbc30Limit = largeROM ? 0 : reach.mbc30RAM;
    const Reach where = ReachOf(size->Bytes(), limit, mbc30Limit);
    if (where == Reach::Within) {
        return std::nullopt;
    }
    const std::string beside = largeROM ? " with " + std::string(rom->size) + " ROM" : "";
    return PastReach(where, HeaderField::RAMSize, start() + ": ", *mapper, mbc30Limit,
                     AmountText(limit) + beside);
}

} // namespace cart
