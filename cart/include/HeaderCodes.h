#pragma once

// The codes that the header's bytes hold and what each stands for, a table a
// field and a row a code: the mappers, the ROM and RAM sizes, the destinations
// and both licensees; the codes of the cart type and the SGB type that the
// consoles act on; and the one text that shows each field's code.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cart {

// Bit 7 of the cart type starts the Color Game Boy in Color mode; with bit 2 or 3
// beside it, in a special mode instead.
inline constexpr std::uint8_t ColorModeBit = 0x80;
inline constexpr std::uint8_t SpecialModeBits = 0x0C;
inline constexpr std::uint8_t BothConsolesType = 0x80;
inline constexpr std::uint8_t ColorOnlyType = 0xC0;

// The Super Game Boy functions need both this SGB type and this old licensee.
inline constexpr std::uint8_t SGBFunctionsType = 3;
inline constexpr std::uint8_t SGBLicensee = 0x33;

inline constexpr std::uint64_t KiB = 1024;
inline constexpr std::uint64_t MiB = 1024 * KiB;

// What the RAM size code must say for a mapper.
enum class RAMCode {
    None,      // no RAM on the cart, or RAM inside the mapper (MBC2) or an EEPROM (MBC7)
    Sized,     // "+RAM": the code gives its size
    Unchecked, // RAM that the name does not tell of: either code can be right
};

// How much ROM and RAM a mapper reaches, in bytes; 0 where the reference gives
// no limit, or where the RAM size code must be 0 anyway (MBC2, MBC7).
struct MapperReach {
    std::uint64_t rom = 0;
    std::uint64_t ram = 0;
    // MBC1 with this much ROM or more is wired to reach only so much RAM.
    std::uint64_t largeROM = 0;
    std::uint64_t ramBesideLargeROM = 0;
    // The same codes stand for MBC30, which reaches more than MBC3.
    std::uint64_t mbc30ROM = 0;
    std::uint64_t mbc30RAM = 0;
};

// What a cart has beside its mapper: as its name says, or as its page in the
// reference says where the name does not.
enum MapperPart : unsigned {
    HasRAM = 1,
    HasBattery = 2,
    HasTimer = 4,
    HasRumble = 8,
    HasSensor = 16,
};

struct MapperRow {
    std::uint8_t code;
    std::string_view name; // as the reference writes it: "MBC5+RAM+BATTERY"
    unsigned parts;        // MapperParts
    RAMCode ramCode;
    MapperReach reach;
    bool Has(MapperPart part) const { return (parts & part) != 0; }
};

struct ROMSizeRow {
    std::uint8_t code;
    std::string_view size; // "256 KiB"
    unsigned banks;        // of 16 KiB
    std::uint64_t Bytes() const { return banks * 16 * KiB; }
};

// A code that unofficial docs gave as 2 KiB, a size that no cart ever had
// (though some homebrew carts carry the code).
inline constexpr std::uint8_t UnusedRAMSizeCode = 1;

struct RAMSizeRow {
    std::uint8_t code;
    std::string_view size; // "32 KiB", "none", "unused"
    unsigned banks;        // of 8 KiB
    std::uint64_t Bytes() const { return banks * 8 * KiB; }
};

// A destination or an old licensee.
struct CodeRow {
    std::uint8_t code;
    std::string_view name;
};

struct NewLicenseeRow {
    std::string_view code; // two letters: "01"
    std::string_view name;
};

// Each table in the reference's order; a lookup gives nullptr for a code that
// its table lacks.
std::span<const MapperRow> MapperRows();
const MapperRow* FindMapper(std::uint8_t code);
std::span<const ROMSizeRow> ROMSizeRows();
const ROMSizeRow* FindROMSize(std::uint8_t code);
std::span<const RAMSizeRow> RAMSizeRows();
const RAMSizeRow* FindRAMSize(std::uint8_t code);
std::span<const CodeRow> DestinationRows();
const CodeRow* FindDestination(std::uint8_t code);
std::span<const CodeRow> OldLicenseeRows();
const CodeRow* FindOldLicensee(std::uint8_t code);
std::span<const NewLicenseeRow> NewLicenseeRows();
const NewLicenseeRow* FindNewLicensee(std::span<const std::uint8_t> code);

// Each field's code as every user shows it: the name, then the code; a code
// that the table lacks as "unknown" and the code.
// "MBC5+RAM+BATTERY ($1B)", "unknown ($42)"
std::string MapperText(std::uint8_t code);
// "256 KiB, 16 banks ($03)"
std::string ROMSizeText(std::uint8_t code);
// "32 KiB, 4 banks ($03)", "8 KiB, 1 bank ($02)", "none ($00)", "unused ($01)"
std::string RAMSizeText(std::uint8_t code);
// "Overseas only ($01)"
std::string DestinationText(std::uint8_t code);
// "Capcom ($08)"
std::string OldLicenseeText(std::uint8_t code);
// Capcom ("08"), unknown ("ZZ"); two bytes that are not both printable letters
// as their codes: unknown ($07 $0A).
std::string NewLicenseeText(std::span<const std::uint8_t> code);
// The version as a number: "2".
std::string VersionText(std::uint8_t version);

} // namespace cart
