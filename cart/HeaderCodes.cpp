// The tables of the header's codes, a row a code.

#include "HeaderCodes.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace cart {

namespace {

using CodeName = std::pair<std::uint8_t, std::string_view>;

constexpr CodeName MapperNames[] = {
    {0x00, "ROM ONLY"},
    {0x01, "MBC1"},
    {0x02, "MBC1+RAM"},
    {0x03, "MBC1+RAM+BATTERY"},
    {0x05, "MBC2"},
    {0x06, "MBC2+BATTERY"},
    {0x08, "ROM+RAM"},
    {0x09, "ROM+RAM+BATTERY"},
    {0x0B, "MMM01"},
    {0x0C, "MMM01+RAM"},
    {0x0D, "MMM01+RAM+BATTERY"},
    {0x0F, "MBC3+TIMER+BATTERY"},
    {0x10, "MBC3+TIMER+RAM+BATTERY"},
    {0x11, "MBC3"},
    {0x12, "MBC3+RAM"},
    {0x13, "MBC3+RAM+BATTERY"},
    {0x19, "MBC5"},
    {0x1A, "MBC5+RAM"},
    {0x1B, "MBC5+RAM+BATTERY"},
    {0x1C, "MBC5+RUMBLE"},
    {0x1D, "MBC5+RUMBLE+RAM"},
    {0x1E, "MBC5+RUMBLE+RAM+BATTERY"},
    {0x20, "MBC6"},
    {0x22, "MBC7+SENSOR+RUMBLE+RAM+BATTERY"},
    {0xFC, "CAMERA"},
    {0xFD, "TAMA5"},
    {0xFE, "HuC3"},
    {0xFF, "HuC1+RAM+BATTERY"},
};

// ROM size code n stands for 32 KB shifted left by n, up to 8 MB.
constexpr std::uint64_t SmallestROMSize = 32 * 1024;
constexpr unsigned LargestROMSizeCode = 8;

constexpr CodeName RAMSizeNames[] = {
    {0, "none"}, {1, "2 KB"}, {2, "8 KB"}, {3, "32 KB"}, {4, "128 KB"}, {5, "64 KB"},
};

constexpr CodeName DestinationNames[] = {
    {0, "Japan"},
    {1, "elsewhere"},
};

template <std::size_t Rows>
std::optional<std::string_view> NameOf(const CodeName (&table)[Rows], std::uint8_t code) {
    const auto* row = std::find_if(std::begin(table), std::end(table),
                                   [code](const CodeName& entry) { return entry.first == code; });
    if (row == std::end(table)) {
        return std::nullopt;
    }
    return row->second;
}

} // namespace

std::optional<std::string_view> MapperName(std::uint8_t code) {
    return NameOf(MapperNames, code);
}

std::optional<std::uint64_t> ROMSizeBytes(std::uint8_t code) {
    if (code > LargestROMSizeCode) {
        return std::nullopt;
    }
    return SmallestROMSize << code;
}

std::optional<std::string_view> RAMSizeName(std::uint8_t code) {
    return NameOf(RAMSizeNames, code);
}

std::optional<std::string_view> DestinationName(std::uint8_t code) {
    return NameOf(DestinationNames, code);
}

} // namespace cart
