#pragma once

// A second, deliberately plain reading of the integer-text rule, written
// without looking at the product's code, so the fuzzer can compare the two:
//   [spaces] [+|-] ( decimal digits within the signed 32-bit range
//                  | ($ | x | X | 0x | 0X) hex digits, at most eight of them
//                    after leading zeros, taken as a 32-bit pattern )
// and nothing after the digits.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zephrant::fuzz {

std::optional<std::int32_t> ModelIntegerText(std::string_view text);

}  // namespace zephrant::fuzz
