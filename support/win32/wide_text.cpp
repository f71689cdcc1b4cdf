/*
 * Converts text between UTF-8 and the system's UTF-16, calling the system twice each way: once to
 * measure, once to fill a string of that size.
 */
#include "support/win32/wide_text.h"

#include <windows.h>

#include <limits>
#include <stdexcept>

namespace zephrant::win32 {

namespace {

int CheckedLength(std::size_t size) {
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw std::length_error("text too long for the system");
    }
    return static_cast<int>(size);
}

}  // namespace

std::wstring Widen(std::string_view text) {
    // The system call rejects a length of 0, so empty text is answered here.
    if (text.empty()) {
        return {};
    }
    const int length = CheckedLength(text.size());
    // With an explicit length no terminating zero is needed or counted: the two bytes C3 A9 give
    // needed = 1.
    const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), needed);
    return wide;
}

std::string Narrow(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int length = CheckedLength(text.size());
    // For CP_UTF8 the last two arguments must be null, or the call fails.
    const int needed =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), needed, nullptr, nullptr);
    return narrow;
}

}  // namespace zephrant::win32
