// The type field's reading against a second, deliberately plain one: both must
// agree on every text, value for value and failure for failure.

#include "CartError.h"
#include "CartImage.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Strips the zeros so that a length check counts only digits that matter: "007" gives "7". Text of
// nothing but zeros gives "0", so the number parsers below get at least one digit.
std::string WithoutLeadingZeros(std::string digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

std::optional<std::uint32_t> PlainReading(const std::string& text) {
    // With nothing but spaces, or no text at all, the search gives npos; min turns that into the
    // length, where substr returns an empty string instead of throwing.
    std::string rest = text.substr(std::min(text.find_first_not_of(' '), text.size()));
    if (!rest.empty() && rest[0] == '$') {
        const std::string digits = rest.substr(1);
        if (digits.empty() ||
            digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            return std::nullopt;
        }
        const std::string significant = WithoutLeadingZeros(digits);
        // Eight hex digits fill 32 bits, so "$00000000FF" passes as FF and "$100000000" is refused
        // before stoull sees it.
        if (significant.size() > 8) {
            return std::nullopt;
        }
        return static_cast<std::uint32_t>(std::stoull(significant, nullptr, 16));
    }
    bool negative = false;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        negative = rest[0] == '-';
        rest.erase(0, 1);
    }
    if (rest.empty() || rest.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const std::string significant = WithoutLeadingZeros(rest);
    // Ten digits are enough for 2147483648 and fit long long, so stoll cannot overflow; 9999999999
    // gets this far and falls to the range check.
    if (significant.size() > 10) {
        return std::nullopt;
    }
    const long long value = std::stoll(significant) * (negative ? -1 : 1);
    if (value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    // A negative number becomes its 32-bit two's complement: "-1" gives the same value as
    // "$FFFFFFFF".
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::optional<std::uint32_t> value;
    try {
        value = cart::IntegerValue(text);
    } catch (const cart::CartError& failure) {
        // what() is a C string: a text with a NUL in it is cut there.
        const std::string message = "'" + text + "' is not a valid integer value";
        if (failure.what() != message.substr(0, message.find('\0'))) {
            std::abort();
        }
    }
    // A CartError leaves value empty, so a refused text passes only if the plain reading refuses
    // it too.
    if (value != PlainReading(text)) {
        std::abort();
    }
    return 0;
}
