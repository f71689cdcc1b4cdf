/*
 * Passes the window's requests on to Windows or to free helper functions, adding the stored title
 * to both message boxes.
 */
#include "ui/win32/desktop.h"

#include "support/platform.h"
#include "ui/win32/message_boxes.h"

namespace zephrant::win32 {

void TWin32Desktop::RefuseKey() {
    MessageBeep(0);
}

void TWin32Desktop::ShowInfo(HWND owner, const std::string& text) {
    // Qualified because the member of the same name would hide the free function.
    win32::ShowInfo(owner, title_, text);
}

void TWin32Desktop::ShowError(HWND owner, const std::string& message) {
    ShowErrorBox(owner, title_, message);
}

void TWin32Desktop::AutoStartSelf() {
    zephrant::AutoStartSelf(true);
}

bool TWin32Desktop::Browse(HWND owner, TOpenDialog& dialog) {
    return dialog.Execute(owner);
}

}  // namespace zephrant::win32
