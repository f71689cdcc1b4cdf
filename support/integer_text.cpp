#include "support/integer_text.h"

#include <cstdint>

namespace zephrant {

namespace {

constexpr int kMaxHexDigits = 8;

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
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

bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// Length of the hex prefix at the start of text, 0 when there is none.
std::size_t HexPrefixLength(std::string_view text) {
    if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
        return 1;
    }
    if (text.starts_with("0x") || text.starts_with("0X")) {
        return 2;
    }
    return 0;
}

// Hex digits taken as a 32-bit pattern; leading zeros do not count.
std::optional<std::uint32_t> ParseHexPattern(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    int significant = 0;
    for (const char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            return std::nullopt;
        }
        if (significant > 0 || digit != 0) {
            if (++significant > kMaxHexDigits) {
                return std::nullopt;
            }
        }
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return value;
}

// Decimal digits as a magnitude of at most 2^31, the largest a negative value
// needs; the caller checks the positive limit.
std::optional<std::uint32_t> ParseDecimalMagnitude(std::string_view digits) {
    constexpr std::uint32_t kLimit = 0x80000000u;
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : digits) {
        if (!IsDecimalDigit(c)) {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint32_t>(c - '0');
        if (value > (kLimit - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

std::optional<std::int32_t> ParseIntegerText(std::string_view text) {
    // Only the space counts as a leading blank; tabs and line breaks do not.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text.remove_prefix(first);

    bool negative = false;
    if (text.starts_with('+') || text.starts_with('-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }

    // Unsigned arithmetic wraps, which is exactly the two's-complement
    // meaning of a sign in front of a hex pattern ("-$FFFFFFFF" is 1).
    std::uint32_t pattern = 0;
    if (const std::size_t prefix = HexPrefixLength(text); prefix > 0) {
        const auto hex = ParseHexPattern(text.substr(prefix));
        if (!hex) {
            return std::nullopt;
        }
        pattern = negative ? 0u - *hex : *hex;
    } else {
        const auto magnitude = ParseDecimalMagnitude(text);
        if (!magnitude || (!negative && *magnitude > 0x7FFFFFFFu)) {
            return std::nullopt;
        }
        pattern = negative ? 0u - *magnitude : *magnitude;
    }
    return static_cast<std::int32_t>(pattern);
}

std::int32_t IntegerTextOr(std::string_view text, std::int32_t fallback) {
    return ParseIntegerText(text).value_or(fallback);
}

}  // namespace zephrant
