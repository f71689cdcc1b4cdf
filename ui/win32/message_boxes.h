#pragma once

// The program's two message boxes: the plain information box of About and
// the error box that shows an error the program did not catch.

#include <windows.h>

#include <string>
#include <string_view>

namespace zephrant::win32 {

// The caption of both boxes: the executable's file name up to its first ".",
// with every letter after the first in lower case.
std::string ApplicationTitle(std::string_view executablePath);

// An error message as the error box shows it: a final "." is added when the
// last character sorts after ".".
std::string ErrorBoxText(std::string message);

// Shows ExpandCRLF(text) without an icon and with one OK button; an empty
// text shows nothing.
void ShowInfo(HWND owner, const std::string& caption, const std::string& text);

// Shows ErrorBoxText(message) with the error icon and one OK button.
void ShowErrorBox(HWND owner, const std::string& caption, const std::string& message);

}  // namespace zephrant::win32
