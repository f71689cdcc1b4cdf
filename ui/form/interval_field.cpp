/*
 * Works without a window: the functions judge a character or compute a value from the field's
 * text, and showing the result is left to the caller.
 */
#include "ui/form/interval_field.h"

#include <algorithm>

#include "engine/countdown.h"
#include "ui/form/timings.h"

namespace zephrant::form {

bool IntervalTakesTyped(char32_t typed, std::u32string_view decimalSeparator) {
    // Comes before the control character test, which would otherwise accept both, as they are
    // below 0x20.
    if (typed == U'\r' || typed == U'\n') {
        return false;
    }
    if (typed < 0x20) {
        return true;
    }
    return (typed >= U'0' && typed <= U'9') || typed == U'+' || typed == U'-' ||
           decimalSeparator.find(typed) != std::u32string_view::npos;
}

std::int32_t SteppedInterval(const std::string& text, int steps) {
    // Wide arithmetic: a typed value near the 32-bit limits must not wrap.
    const std::int64_t next =
        std::int64_t{IntervalFieldValue(text)} + std::int64_t{steps} * kIntervalStep;
    // Clamping before the cast ensures that the narrowed value fits in 32 bits.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(next, kIntervalMin, kIntervalMax));
}

std::optional<std::int32_t> IntervalOnFocusLeave(const std::string& text) {
    const std::int32_t value = IntervalFieldValue(text);
    const std::int32_t clamped = std::clamp(value, kIntervalMin, kIntervalMax);
    if (clamped == value) {
        return std::nullopt;
    }
    return clamped;
}

}  // namespace zephrant::form
