// The Windows edition's entry: the application object, the main window with
// its tray icon, and the message loop.

#include <windows.h>

#include <commctrl.h>

#include <exception>

#include "engine/countdown.h"
#include "ui/win32/application.h"
#include "ui/win32/desktop.h"
#include "ui/win32/dpi.h"
#include "ui/win32/main_form.h"
#include "ui/win32/message_boxes.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    using namespace zephrant;
    // Has to come before the windows below are created, as they take their dpi behaviour from the
    // process.
    win32::EnableDpiAwareness();
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    // The bar classes cover the form's status bar and tooltips, the up-down class its spin
    // buttons.
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_UPDOWN_CLASS | ICC_TAB_CLASSES;
    InitCommonControlsEx(&controls);

    // Declared outside the try block so that desktop still exists when the handler shows the
    // error.
    win32::TApplication application;
    win32::TWin32Desktop desktop(application.Title());
    try {
        PlatformServices services;
        // Declared last, so it is destroyed before the services and objects it refers to.
        win32::TMainForm form(application, services, desktop);
        return application.Run(form, showCommand);
    } catch (const std::exception& error) {
        desktop.ShowError(nullptr, error.what());
        return 1;
    }
}
