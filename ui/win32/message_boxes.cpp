/*
 * Converts caption and text to wide strings and shows them in a MessageBoxW, which returns once
 * the user has closed the box.
 */
#include "ui/win32/message_boxes.h"

#include "support/messages.h"
#include "support/text.h"
#include "support/win32/wide_text.h"

namespace zephrant::win32 {

void ShowInfo(HWND owner, const std::string& caption, const std::string& text) {
    if (text.empty()) {
        return;
    }
    MessageBoxW(owner, Widen(ExpandCRLF(text)).c_str(), Widen(caption).c_str(), MB_OK);
}

// An empty message still opens a box, unlike in ShowInfo.
void ShowErrorBox(HWND owner, const std::string& caption, const std::string& message) {
    MessageBoxW(owner, Widen(ErrorBoxText(message)).c_str(), Widen(caption).c_str(),
                MB_OK | MB_ICONERROR);
}

}  // namespace zephrant::win32
