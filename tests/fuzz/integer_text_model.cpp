/*
 * Reads the text from left to right: spaces, a sign, a hex prefix, then digits that must reach the
 * end. The prefix picks the branch, and both branches drop leading zeros before they count digits.
 * They differ at the range: hex wraps into 32 bits, while a decimal outside them is refused.
 */
#include "tests/fuzz/integer_text_model.h"

#include <string>

namespace zephrant::fuzz {
namespace {

const std::string kHexDigits = "0123456789abcdef";

int HexValue(char c) {
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    const std::size_t at = kHexDigits.find(lower);
    return (lower == '\0' || at == std::string::npos) ? -1 : static_cast<int>(at);
}

std::string_view WithoutLeadingZeros(std::string_view digits) {
    while (!digits.empty() && digits.front() == '0') {
        digits.remove_prefix(1);
    }
    return digits;
}

}  // namespace

std::optional<std::int32_t> ModelIntegerText(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ') {
        ++at;
    }
    int sign = 1;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        sign = text[at] == '-' ? -1 : 1;
        ++at;
    }
    std::string_view rest = text.substr(at);

    bool hex = false;
    if (rest.starts_with("0x") || rest.starts_with("0X")) {
        hex = true;
        rest.remove_prefix(2);
    } else if (rest.starts_with("$") || rest.starts_with("x") || rest.starts_with("X")) {
        hex = true;
        rest.remove_prefix(1);
    }
    // Stops an empty text, a lone sign and a bare prefix such as "0x"; a plain "0" goes on.
    if (rest.empty()) {
        return std::nullopt;
    }

    if (hex) {
        for (const char c : rest) {
            if (HexValue(c) < 0) {
                return std::nullopt;
            }
        }
        const std::string_view significant = WithoutLeadingZeros(rest);
        // Eight hex digits fill 32 bits, so pattern stays far inside 64 bits; "$000000001" still
        // counts as one digit.
        if (significant.size() > 8) {
            return std::nullopt;
        }
        std::int64_t pattern = 0;
        for (const char c : significant) {
            pattern = pattern * 16 + HexValue(c);
        }
        // Negating a pattern is negating modulo 2^32; then the pattern's top
        // bit is the sign.
        std::int64_t value = (sign * pattern) % 0x100000000LL;
        // The remainder keeps the minus sign: "-$1" leaves -1, which becomes 4294967295 here and
        // -1 again below.
        if (value < 0) {
            value += 0x100000000LL;
        }
        if (value >= 0x80000000LL) {
            value -= 0x100000000LL;
        }
        return static_cast<std::int32_t>(value);
    }

    for (const char c : rest) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    const std::string_view significant = WithoutLeadingZeros(rest);
    if (significant.size() > 10) {
        return std::nullopt;
    }
    std::int64_t magnitude = 0;
    for (const char c : significant) {
        magnitude = magnitude * 10 + (c - '0');
    }
    const std::int64_t value = sign * magnitude;
    // Checked with the sign applied, so "-2147483648" passes while "2147483648" is refused. The
    // ten-digit cap above keeps magnitude from overflowing first.
    if (value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace zephrant::fuzz
