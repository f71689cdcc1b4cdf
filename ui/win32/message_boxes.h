#pragma once

// The program's two message boxes: the plain information box of About and
// the error box that shows an error the program did not catch.

#include <windows.h>

#include <string>

namespace zephrant::win32 {

// Shows ExpandCRLF(text) without an icon and with one OK button; an empty
// text shows nothing.
void ShowInfo(HWND owner, const std::string& caption, const std::string& text);

// Shows ErrorBoxText(message) with the error icon and one OK button.
void ShowErrorBox(HWND owner, const std::string& caption, const std::string& message);

}  // namespace zephrant::win32
