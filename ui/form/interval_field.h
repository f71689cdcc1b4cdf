#pragma once

// The interval field's rules: which typed characters it takes, what a step
// makes of its text, and what it shows when the focus leaves it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zephrant::form {

// Whether the field takes a typed character: digits, "+", "-", the decimal
// separator and control characters below 0x20. Enter is refused (the field
// keeps it for itself), and so is 0x7F, which the keyboard types as a
// character only for Ctrl+Backspace; the Delete and Backspace keys are
// editing keys, not typed characters, and never come here.
bool IntervalTakesTyped(char32_t typed, std::u32string_view decimalSeparator);

// The text after steps steps of kIntervalStep from the field's value (its
// text as the field reads it), clamped into the interval's range.
std::int32_t SteppedInterval(const std::string& text, int steps);

// What the field shows when the focus moves from it to another control of the
// window: the value clamped into the range when the text is an integer
// outside it; nothing (the text stays) otherwise.
std::optional<std::int32_t> IntervalOnFocusLeave(const std::string& text);

}  // namespace zephrant::form
