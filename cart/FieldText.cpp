// The texts of the edit fields as header bytes and back: a title in Latin-1,
// the type values as integers in decimal or hex; and the text of the codes of
// letters (the manufacturer code, the new licensee).

#include "CartImage.h"

#include "CartError.h"

#include <optional>
#include <span>

namespace cart {

namespace {

// Converts between header bytes and the text shown for them. Title and manufacturer code bytes go
// out as UTF-8 through AppendLatin1, and a typed title comes back through NextLatin1, one byte per
// character. Typed numbers pass through IntegerValue, which picks the hex or the decimal reader;
// both answer nothing on bad input, and their caller turns that into a CartError quoting the text.
void AppendLatin1(std::string& text, std::uint8_t byte) {
    if (byte < 0x80) {
        text += static_cast<char>(byte);
    } else {
        text += static_cast<char>(0xC0 | (byte >> 6));
        text += static_cast<char>(0x80 | (byte & 0x3F));
    }
}

std::string LettersText(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        AppendLatin1(text, byte);
    }
    return text;
}

// The next character of a UTF-8 text as its Latin-1 byte, or nothing when it
// has none (or the text is not valid UTF-8).
std::optional<std::uint8_t> NextLatin1(const std::string& text, std::size_t& pos) {
    const auto lead = static_cast<std::uint8_t>(text[pos++]);
    if (lead < 0x80) {
        return lead;
    }
    // Only these two leads encode U+0080 to U+00FF; a higher one means a character beyond Latin-1.
    // The size check keeps a text cut off after its lead from being read past its end.
    if ((lead == 0xC2 || lead == 0xC3) && pos < text.size()) {
        const auto trail = static_cast<std::uint8_t>(text[pos]);
        if ((trail & 0xC0) == 0x80) {
            ++pos;
            // For é, C3 A9 gives (3 << 6) | 0x29 = 0xE9.
            return static_cast<std::uint8_t>(((lead & 0x03) << 6) | (trail & 0x3F));
        }
    }
    return std::nullopt;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexDigitValue(char c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<std::uint32_t> ReadHex(const std::string& text, std::size_t pos) {
    if (pos == text.size()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = HexDigitValue(text[pos]);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<std::uint64_t>(digit);
        // Checked after each digit, so value can't wrap however long the text is; leading zeros do
        // no harm.
        if (value > 0xFFFFFFFFu) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<std::uint32_t> ReadDecimal(const std::string& text, std::size_t pos) {
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos == text.size()) {
        return std::nullopt;
    }
    // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
    const std::uint64_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
    std::uint64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        if (!IsDigit(text[pos])) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[pos] - '0');
        if (magnitude > limit) {
            return std::nullopt;
        }
    }
    const auto bits = static_cast<std::uint32_t>(magnitude);
    // Two's complement by unsigned subtraction, which is defined for every magnitude: -1 becomes
    // 0xFFFFFFFF.
    return negative ? 0u - bits : bits;
}

} // namespace

std::string TitleText(const Image& image) {
    const std::size_t length = HeldManufacturerCode(image) ? ShortTitleLength : TitleLength;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t byte = image[TitleOffset + i];
        // Zero bytes are skipped rather than ending the title, so characters after one still show.
        if (byte != 0) {
            AppendLatin1(text, byte);
        }
    }
    return text;
}

TitleBytes TitleFromText(const std::string& text) {
    TitleBytes title{};
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) {
        const std::optional<std::uint8_t> byte = NextLatin1(text, pos);
        if (!byte) {
            throw CartError("'" + text + "' has a character that a cart title can't hold");
        }
        // Counts characters, not UTF-8 bytes, and is tested before the store, so title is never
        // written past its end. Unused places stay zero.
        if (count == TitleLength) {
            throw CartError("'" + text + "' is longer than 15 characters");
        }
        title[count] = *byte;
    }
    return title;
}

std::string ManufacturerCodeText(const ManufacturerCodeBytes& code) {
    return LettersText(code);
}

std::string FieldLetters(const Image& image, HeaderField field) {
    return LettersText(FieldBytes(image, field));
}

std::string DecimalText(unsigned value) {
    return std::to_string(value);
}

std::uint32_t IntegerValue(const std::string& text) {
    // Leading spaces are skipped, but trailing ones make the reader fail. A blank text leaves pos
    // at the end, which ReadDecimal refuses.
    std::size_t pos = text.find_first_not_of(' ');
    if (pos == std::string::npos) {
        pos = text.size();
    }
    const std::optional<std::uint32_t> value =
        pos < text.size() && text[pos] == '$' ? ReadHex(text, pos + 1) : ReadDecimal(text, pos);
    if (!value) {
        throw CartError("'" + text + "' is not a valid integer value");
    }
    return *value;
}

// Keeps the low eight bits instead of refusing large values: 256 gives 0, and -1 gives 0xFF.
std::uint8_t TypeByte(const std::string& text) {
    return static_cast<std::uint8_t>(IntegerValue(text) & 0xFF);
}

} // namespace cart
