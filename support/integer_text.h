#pragma once

// Reading integers from text, as the interval field and the settings file do.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zephrant {

// Optional leading blanks, an optional sign, then either decimal digits within
// the signed 32-bit range or a hex prefix ("$", "x", "X", "0x", "0X") with at
// most eight significant hex digits taken as a two's-complement pattern.
// Nothing may follow the digits. Anything else is not an integer.
std::optional<std::int32_t> ParseIntegerText(std::string_view text);

// ParseIntegerText, or fallback when the text is not an integer.
std::int32_t IntegerTextOr(std::string_view text, std::int32_t fallback);

}  // namespace zephrant
