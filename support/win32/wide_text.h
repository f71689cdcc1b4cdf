#pragma once

// The program's texts are UTF-8; the system's W functions take UTF-16. Every
// crossing goes through these two routines. Invalid sequences become U+FFFD.

#include <string>
#include <string_view>

namespace zephrant::win32 {

std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

}  // namespace zephrant::win32
