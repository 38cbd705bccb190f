// The tables of the header's codes, a row a code, and the text of each field's
// code. Facts from Pan Docs (gbdev.io/pandocs): "The Cartridge Header" for the
// codes and names, the mapper pages ("No MBC", "MBC1" to "MBC7", "MMM01",
// "HuC1", "HuC-3", "Game Boy Camera") for what each mapper reaches.

#include "HeaderCodes.h"

#include "NumberText.h"

#include <algorithm>
#include <iterator>

namespace cart {

namespace {

constexpr MapperReach NoMapper{.rom = 32 * KiB, .ram = 8 * KiB};
constexpr MapperReach MBC1{
    .rom = 2 * MiB, .ram = 32 * KiB, .largeROM = 1 * MiB, .ramBesideLargeROM = 8 * KiB};
constexpr MapperReach MBC2{.rom = 256 * KiB};
constexpr MapperReach MMM01{.rom = 8 * MiB, .ram = 128 * KiB};
constexpr MapperReach MBC3{
    .rom = 2 * MiB, .ram = 32 * KiB, .mbc30ROM = 4 * MiB, .mbc30RAM = 64 * KiB};
constexpr MapperReach MBC5{.rom = 8 * MiB, .ram = 128 * KiB};
// Bit 3 of the RAM bank number drives the motor, which leaves 8 banks of RAM.
constexpr MapperReach MBC5Rumble{.rom = 8 * MiB, .ram = 64 * KiB};
// Banks of 8 KiB of ROM and 4 KiB of RAM, numbered 00-7F and 00-07.
constexpr MapperReach MBC6{.rom = 1 * MiB, .ram = 32 * KiB};
constexpr MapperReach MBC7{.rom = 2 * MiB};
constexpr MapperReach PocketCamera{.rom = 1 * MiB, .ram = 128 * KiB};
constexpr MapperReach HuC3{.rom = 2 * MiB};
// TAMA5 has no page, and HuC1 takes "at least" so many bank bits: no limits.
constexpr MapperReach NoLimits{};

constexpr unsigned RAMBattery = HasRAM | HasBattery;

constexpr MapperRow Mappers[] = {
    {0x00, "ROM ONLY", 0, RAMCode::None, NoMapper},
    {0x01, "MBC1", 0, RAMCode::None, MBC1},
    {0x02, "MBC1+RAM", HasRAM, RAMCode::Sized, MBC1},
    {0x03, "MBC1+RAM+BATTERY", RAMBattery, RAMCode::Sized, MBC1},
    // Its RAM is inside the mapper, and the RAM size code stays 0.
    {0x05, "MBC2", HasRAM, RAMCode::None, MBC2},
    {0x06, "MBC2+BATTERY", RAMBattery, RAMCode::None, MBC2},
    {0x08, "ROM+RAM", HasRAM, RAMCode::Sized, NoMapper},
    {0x09, "ROM+RAM+BATTERY", RAMBattery, RAMCode::Sized, NoMapper},
    {0x0B, "MMM01", 0, RAMCode::None, MMM01},
    {0x0C, "MMM01+RAM", HasRAM, RAMCode::Sized, MMM01},
    {0x0D, "MMM01+RAM+BATTERY", RAMBattery, RAMCode::Sized, MMM01},
    {0x0F, "MBC3+TIMER+BATTERY", HasTimer | HasBattery, RAMCode::None, MBC3},
    {0x10, "MBC3+TIMER+RAM+BATTERY", HasTimer | RAMBattery, RAMCode::Sized, MBC3},
    {0x11, "MBC3", 0, RAMCode::None, MBC3},
    {0x12, "MBC3+RAM", HasRAM, RAMCode::Sized, MBC3},
    {0x13, "MBC3+RAM+BATTERY", RAMBattery, RAMCode::Sized, MBC3},
    {0x19, "MBC5", 0, RAMCode::None, MBC5},
    {0x1A, "MBC5+RAM", HasRAM, RAMCode::Sized, MBC5},
    {0x1B, "MBC5+RAM+BATTERY", RAMBattery, RAMCode::Sized, MBC5},
    {0x1C, "MBC5+RUMBLE", HasRumble, RAMCode::None, MBC5Rumble},
    {0x1D, "MBC5+RUMBLE+RAM", HasRumble | HasRAM, RAMCode::Sized, MBC5Rumble},
    {0x1E, "MBC5+RUMBLE+RAM+BATTERY", HasRumble | RAMBattery, RAMCode::Sized, MBC5Rumble},
    // Its pages show RAM that its name does not.
    {0x20, "MBC6", HasRAM, RAMCode::Unchecked, MBC6},
    // Its "RAM" is an EEPROM behind registers, and the RAM size code stays 0.
    {0x22, "MBC7+SENSOR+RUMBLE+RAM+BATTERY", HasSensor | HasRumble | RAMBattery, RAMCode::None,
     MBC7},
    {0xFC, "POCKET CAMERA", HasRAM, RAMCode::Unchecked, PocketCamera},
    {0xFD, "BANDAI TAMA5", 0, RAMCode::Unchecked, NoLimits},
    {0xFE, "HuC3", HasTimer | RAMBattery, RAMCode::Unchecked, HuC3},
    {0xFF, "HuC1+RAM+BATTERY", RAMBattery, RAMCode::Sized, NoLimits},
};

// Mostly 32 KiB shifted left by the code; the last three only in unofficial docs.
constexpr ROMSizeRow ROMSizes[] = {
    {0x00, "32 KiB", 2},   {0x01, "64 KiB", 4},   {0x02, "128 KiB", 8},  {0x03, "256 KiB", 16},
    {0x04, "512 KiB", 32}, {0x05, "1 MiB", 64},   {0x06, "2 MiB", 128},  {0x07, "4 MiB", 256},
    {0x08, "8 MiB", 512},  {0x52, "1.1 MiB", 72}, {0x53, "1.2 MiB", 80}, {0x54, "1.5 MiB", 96},
};

constexpr RAMSizeRow RAMSizes[] = {
    {0x00, "none", 0},     {UnusedRAMSizeCode, "unused", 0},
    {0x02, "8 KiB", 1},    {0x03, "32 KiB", 4},
    {0x04, "128 KiB", 16}, {0x05, "64 KiB", 8},
};

constexpr CodeRow Destinations[] = {
    {0x00, "Japan (and possibly overseas)"},
    {0x01, "Overseas only"},
};

template <typename Row, std::size_t Rows>
const Row* Find(const Row (&table)[Rows], std::uint8_t code) {
    const Row* row = std::find_if(std::begin(table), std::end(table),
                                  [code](const Row& r) { return r.code == code; });
    return row == std::end(table) ? nullptr : row;
}

// "NAME ($XX)", or "unknown ($XX)" without a name.
std::string Coded(std::string_view name, std::uint8_t code) {
    return std::string(name.empty() ? "unknown" : name) + " (" + HexText(code, 2) + ")";
}

std::string Banks(unsigned banks) {
    return std::to_string(banks) + (banks == 1 ? " bank" : " banks");
}

} // namespace

std::span<const MapperRow> MapperRows() {
    return Mappers;
}

const MapperRow* FindMapper(std::uint8_t code) {
    return Find(Mappers, code);
}

std::span<const ROMSizeRow> ROMSizeRows() {
    return ROMSizes;
}

const ROMSizeRow* FindROMSize(std::uint8_t code) {
    return Find(ROMSizes, code);
}

std::span<const RAMSizeRow> RAMSizeRows() {
    return RAMSizes;
}

const RAMSizeRow* FindRAMSize(std::uint8_t code) {
    return Find(RAMSizes, code);
}

std::span<const CodeRow> DestinationRows() {
    return Destinations;
}

const CodeRow* FindDestination(std::uint8_t code) {
    return Find(Destinations, code);
}

std::string MapperText(std::uint8_t code) {
    const MapperRow* row = FindMapper(code);
    return Coded(row ? row->name : "", code);
}

std::string ROMSizeText(std::uint8_t code) {
    const ROMSizeRow* row = FindROMSize(code);
    return Coded(row ? std::string(row->size) + ", " + Banks(row->banks) : "", code);
}

std::string RAMSizeText(std::uint8_t code) {
    const RAMSizeRow* row = FindRAMSize(code);
    if (row && row->banks > 0) {
        return Coded(std::string(row->size) + ", " + Banks(row->banks), code);
    }
    return Coded(row ? row->size : "", code);
}

std::string DestinationText(std::uint8_t code) {
    const CodeRow* row = FindDestination(code);
    return Coded(row ? row->name : "", code);
}

std::string OldLicenseeText(std::uint8_t code) {
    const CodeRow* row = FindOldLicensee(code);
    return Coded(row ? row->name : "", code);
}

std::string NewLicenseeText(std::span<const std::uint8_t> code) {
    const bool printable = std::all_of(code.begin(), code.end(),
                                       [](std::uint8_t byte) { return byte > ' ' && byte < 0x7F; });
    if (!printable) {
        std::string text = "unknown (";
        for (std::size_t i = 0; i < code.size(); ++i) {
            text += (i == 0 ? "" : " ") + HexText(code[i], 2);
        }
        return text + ")";
    }
    const NewLicenseeRow* row = FindNewLicensee(code);
    return std::string(row ? row->name : "unknown") + " (\"" +
           std::string(code.begin(), code.end()) + "\")";
}

std::string VersionText(std::uint8_t version) {
    return std::to_string(version);
}

} // namespace cart
