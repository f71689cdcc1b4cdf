/*
 * Creates an unseen owner window of no size and pumps the thread's messages for the main form. Run
 * shows the form, offers it each message before the usual translation and dispatch, and destroys
 * it once the loop ends, while the owner window still exists.
 */
#include "ui/win32/application.h"

#include "support/messages.h"
#include "support/win32/wide_text.h"
#include "ui/win32/main_form.h"
#include "ui/win32/message_boxes.h"

namespace zephrant::win32 {

namespace {

constexpr const wchar_t* kApplicationWindowClass = L"ZephrantApplication";

}  // namespace

TApplication::TApplication() : title_(ProgramTitle()) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kApplicationWindowClass;
    RegisterClassExW(&windowClass);  // a second application object finds it there
    window_.reset(CreateWindowExW(WS_EX_TOOLWINDOW, kApplicationWindowClass, Widen(title_).c_str(),
                                  WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr));
}

// The window is hidden before its style changes because the taskbar does not follow a change of
// WS_EX_TOOLWINDOW on a visible window.
void TApplication::BecomeToolWindow() {
    ShowWindow(window_.get(), SW_HIDE);
    const LONG_PTR exStyle = GetWindowLongPtrW(window_.get(), GWL_EXSTYLE);
    SetWindowLongPtrW(window_.get(), GWL_EXSTYLE, exStyle | WS_EX_TOOLWINDOW);
}

void TApplication::HideTaskbarButton() {
    if (IsWindowVisible(window_.get())) {
        ShowWindow(window_.get(), SW_HIDE);
    }
}

int TApplication::Run(TMainForm& form, int showCommand) {
    form.ShowAtStartup(showCommand);
    MSG message{};
    int exitCode = 0;
    for (;;) {
        // Despite its type, BOOL has three outcomes here: 0 for WM_QUIT, whose wParam is the exit
        // code, -1 for an error, and anything else for a message to handle.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            exitCode = static_cast<int>(message.wParam);
            break;
        }
        if (got == -1) {
            exitCode = 1;
            break;
        }
        if (!form.PreTranslateMessage(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    form.Destroy();
    return exitCode;
}

}  // namespace zephrant::win32
