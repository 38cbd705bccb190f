// Quoting the control characters and stray bytes of a text as a shell reads them back.

#include "ShownText.h"

#include <cstddef>
#include <cstdint>

namespace cli {

namespace {

// The length of the UTF-8 character that starts at text[at], or 0 where none does.
std::size_t CharLength(std::string_view text, std::size_t at, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() - at < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // The shortest form only, and no surrogate halves or codes past Unicode's last.
    constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < Least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
        return 0;
    }
    return length;
}

bool IsControl(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

// The length of the character at text[at] where it can be shown as it is, else 0.
std::size_t PlainLength(std::string_view text, std::size_t at) {
    char32_t code = 0;
    const std::size_t length = CharLength(text, at, code);
    return length != 0 && !IsControl(code) ? length : 0;
}

bool IsPlain(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = PlainLength(text, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

// One byte as $'...' writes it.
std::string EscapedByte(std::uint8_t byte) {
    switch (byte) {
    case '\a':
        return "\\a";
    case '\b':
        return "\\b";
    case '\t':
        return "\\t";
    case '\n':
        return "\\n";
    case '\v':
        return "\\v";
    case '\f':
        return "\\f";
    case '\r':
        return "\\r";
    default:
        return {'\\', static_cast<char>('0' + (byte >> 6)),
                static_cast<char>('0' + (byte >> 3 & 7)), static_cast<char>('0' + (byte & 7))};
    }
}

} // namespace

bool IsUtf8(std::string_view text) {
    char32_t code = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = CharLength(text, at, code);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string ShownText(std::string_view text) {
    if (IsPlain(text)) {
        return std::string(text);
    }
    std::string shown;
    // Between the pieces: in '...', in $'...', or in neither (after a \').
    enum class In { Neither, Quotes, Escapes } in = In::Neither;
    const auto enter = [&](In next) {
        if (in != next) {
            shown += in == In::Neither ? "" : "'";
            shown += next == In::Quotes ? "'" : next == In::Escapes ? "$'" : "";
            in = next;
        }
    };
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = PlainLength(text, at);
        if (length == 0) {
            enter(In::Escapes);
            shown += EscapedByte(static_cast<std::uint8_t>(text[at]));
            ++at;
        } else if (text[at] == '\'') {
            enter(In::Neither);
            shown += "\\'";
            ++at;
        } else {
            enter(In::Quotes);
            shown.append(text.substr(at, length));
            at += length;
        }
    }
    enter(In::Neither);
    return shown;
}

std::string QuotedText(std::string_view text) {
    return IsPlain(text) ? "'" + std::string(text) + "'" : ShownText(text);
}

std::string ShownMessage(std::string message, const std::vector<std::string>& texts) {
    const auto replace = [&message](const std::string& from, const std::string& to) {
        for (std::size_t at = message.find(from); at != std::string::npos;
             at = message.find(from, at + to.size())) {
            message.replace(at, from.size(), to);
        }
    };
    for (const std::string& text : texts) {
        // A plain text stays as it stands, in quotes or not.
        if (!IsPlain(text)) {
            replace("'" + text + "'", ShownText(text));
            replace(text, ShownText(text));
        }
    }
    return IsPlain(message) ? message : ShownText(message);
}

} // namespace cli
