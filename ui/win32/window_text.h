#pragma once

// A window's text, whatever its length.

#include <windows.h>

#include <algorithm>
#include <string>

namespace zephrant::win32 {

inline std::wstring WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return text;
}

}  // namespace zephrant::win32
