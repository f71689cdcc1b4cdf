// The integer-text reader, and the interval readings built on it, against the
// independent model of the rule.

#include <algorithm>
#include <string>

#include "engine/countdown.h"
#include "support/integer_text.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/integer_text_model.h"

namespace zephrant::fuzz {
namespace {

std::string Shown(const std::optional<std::int32_t>& value) {
    return value ? std::to_string(*value) : "not an integer";
}

void CheckText(const std::string& text) {
    const std::optional<std::int32_t> expected = ModelIntegerText(text);
    const std::optional<std::int32_t> got = ParseIntegerText(text);
    Require(got == expected, "ParseIntegerText(" + Printable(text) + ") gave " + Shown(got) +
                                 ", the rule says " + Shown(expected));

    const std::int32_t fallback = static_cast<std::int32_t>(text.size()) - 1000;
    Require(IntegerTextOr(text, fallback) == expected.value_or(fallback),
            "IntegerTextOr(" + Printable(text) + ") ignores its fallback rule");

    // The field reads what is not an integer as its minimum, 3; the countdown
    // keeps that reading within 3..10,000,000.
    const std::int32_t field = expected.value_or(3);
    Require(IntervalFieldValue(text) == field,
            "IntervalFieldValue(" + Printable(text) + ") is not " + std::to_string(field));
    Require(
        IntervalFromText(text) == std::clamp(field, 3, 10'000'000),
        "IntervalFromText(" + Printable(text) + ") is not clamped from " + std::to_string(field));
}

}  // namespace
}  // namespace zephrant::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    zephrant::fuzz::CheckText(text);
    return 0;
}
