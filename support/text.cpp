#include "support/text.h"

#include <algorithm>
#include <cstdint>

namespace zephrant {

namespace {

// Replaces every occurrence of from, scanning left to right; replaced text is
// not searched again, so the passes of ExpandCRLF do not feed on themselves.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t hit = text.find(from); hit != std::string_view::npos;
         hit = text.find(from, start)) {
        result.append(text.substr(start, hit - start));
        result.append(to);
        start = hit + from.size();
    }
    result.append(text.substr(start));
    return result;
}

}  // namespace

std::string ReverseString(std::string_view text) {
    return std::string(text.rbegin(), text.rend());
}

int LastPos(std::string_view sub, std::string_view text) {
    if (sub.empty()) {
        return 0;
    }
    const std::string reversedSub = ReverseString(sub);
    const std::string reversedText = ReverseString(text);
    const std::size_t found = reversedText.find(reversedSub);
    if (found == std::string::npos) {
        return 0;
    }
    const auto p = static_cast<std::int64_t>(found) + 1;
    return static_cast<int>(static_cast<std::int64_t>(text.size()) -
                            static_cast<std::int64_t>(sub.size()) - p + 2);
}

std::string CopyRange(std::string_view text, int from, int to) {
    // 64-bit so that extreme arguments cannot overflow the count.
    const std::int64_t count = static_cast<std::int64_t>(to) - from + 1;
    if (count <= 0) {
        return {};
    }
    const std::int64_t start = std::max<std::int64_t>(from, 1);
    const auto length = static_cast<std::int64_t>(text.size());
    if (start > length) {
        return {};
    }
    const std::int64_t available = length - start + 1;
    return std::string(text.substr(static_cast<std::size_t>(start - 1),
                                   static_cast<std::size_t>(std::min(count, available))));
}

std::string NameWithoutExtension(std::string_view path) {
    const std::size_t separator = path.find_last_of("\\:");
    const std::string_view name =
        separator == std::string_view::npos ? path : path.substr(separator + 1);
    const int dot = LastPos(".", name);
    return CopyRange(name, 1, dot - 1);
}

std::string ExpandCRLF(std::string_view text) {
    // The order matters: a token followed by one blank keeps the blank in front
    // of it, a token followed by two or more loses the blank in front as well.
    std::string result = ReplaceAll(text, "CRLF ", "CRLF");
    result = ReplaceAll(result, " CRLF ", "CRLF");
    return ReplaceAll(result, "CRLF", "\r\n");
}

}  // namespace zephrant
