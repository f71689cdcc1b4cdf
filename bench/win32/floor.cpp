// The Windows edition's floor: the same window written the obvious way in
// plain Win32, for start-up, memory and idle cost to be measured against.
// One window of the product's design size with the same kinds of controls,
// a tray icon, and a one-second timer that sets the title and the status
// text, as the product's countdown does.
//
//   floor.exe [--hide]    --hide: the window stays hidden, the timer runs

#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>
#include <shellapi.h>

#include <cwchar>

namespace {

// Shows one window with a fixed set of controls, a status bar and a tray icon, and counts down
// once a second. wWinMain owns the Floor state and passes its address to CreateWindowExW;
// WindowProc stores it in the window on WM_CREATE, and State fetches it from there afterwards.
// Each WM_TIMER changes secondsLeft and calls ShowTime, which writes title and status bar. Closing
// the window leads to WM_DESTROY, which stops the timer, removes the icon and ends the message
// loop.
constexpr UINT kTrayMessage = WM_APP + 1;
constexpr UINT_PTR kTimerId = 1;

// What the window keeps, on wWinMain's stack, found through the window.
struct Floor {
    HWND statusBar = nullptr;
    // Starts at the same value the interval field shows, but is not read from that field.
    int secondsLeft = 3600;
};

// Valid only once WM_CREATE has stored the pointer; earlier messages such as WM_NCCREATE find null
// there, so their handling must not call this.
Floor& State(HWND window) {
    return *reinterpret_cast<Floor*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

struct Control {
    const wchar_t* className;
    const wchar_t* text;
    DWORD style;
    int left, top, width, height;
};

// The design's controls at 96 dpi: labels, fields, buttons, check boxes.
constexpr Control kControls[] = {
    {L"STATIC", L"Interval (seconds):", 0, 7, 15, 87, 13},
    {L"EDIT", L"3600", WS_BORDER | ES_NUMBER | WS_TABSTOP, 97, 11, 60, 22},
    {L"BUTTON", L"Start", BS_PUSHBUTTON | WS_TABSTOP, 195, 13, 34, 17},
    {L"BUTTON", L"Stop", BS_PUSHBUTTON | WS_TABSTOP, 230, 13, 34, 17},
    {L"BUTTON", L"Reset", BS_PUSHBUTTON | WS_TABSTOP, 265, 13, 34, 17},
    {L"BUTTON", L"Auto run", BS_PUSHBUTTON | WS_TABSTOP, 325, 3, 58, 17},
    {L"BUTTON", L"About", BS_PUSHBUTTON | WS_TABSTOP, 325, 20, 58, 17},
    {L"BUTTON", L"Home", BS_PUSHBUTTON | WS_TABSTOP, 325, 37, 58, 17},
    {L"BUTTON", L"once and", BS_AUTOCHECKBOX | WS_TABSTOP, 65, 51, 68, 15},
    {L"BUTTON", L"make noise", BS_AUTOCHECKBOX | WS_TABSTOP, 134, 52, 76, 15},
    {L"STATIC", L"Run this file", 0, 4, 52, 60, 13},
    {L"EDIT", L"notepad.exe", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 4, 67, 354, 20},
    {L"BUTTON", L"...", BS_PUSHBUTTON | WS_TABSTOP, 360, 63, 24, 21},
    {L"BUTTON", L"Execute now", BS_DEFPUSHBUTTON | WS_TABSTOP, 154, 91, 78, 22},
};

void ShowTime(HWND window) {
    wchar_t text[64];
    const int s = State(window).secondsLeft;
    // For 90061 seconds this gives "Floor 1 days 01:01:01"; division and remainder run from left
    // to right, so s / 3600 % 24 is the hour within the day.
    std::swprintf(text, 64, L"Floor %d days %02d:%02d:%02d", s / 86400, s / 3600 % 24, s / 60 % 60,
                  s % 60);
    SetWindowTextW(window, text);
    // Skips the six characters of "Floor ", so the status bar shows the time alone. SendMessageW
    // returns only after the message is handled, so the local buffer lives long enough.
    SendMessageW(State(window).statusBar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text + 6));
}

void AddTrayIcon(HWND window, HICON icon) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    // Window and number together identify the icon; RemoveTrayIcon must give the same pair.
    data.uID = 1;
    data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    data.uCallbackMessage = kTrayMessage;
    data.hIcon = icon;
    std::wcscpy(data.szTip, L"Floor");
    Shell_NotifyIconW(NIM_ADD, &data);
}

void RemoveTrayIcon(HWND window) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = 1;
    Shell_NotifyIconW(NIM_DELETE, &data);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            const auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            // Must come before anything that calls State, such as the storing of the status bar
            // below.
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            const HINSTANCE instance = create->hInstance;
            const auto font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
            for (const Control& c : kControls) {
                HWND child =
                    CreateWindowExW(0, c.className, c.text, WS_CHILD | WS_VISIBLE | c.style, c.left,
                                    c.top, c.width, c.height, window, nullptr, instance, nullptr);
                // Without this the controls would draw in the old system font. The font is a stock
                // object, so nobody has to delete it.
                SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
            }
            CreateWindowExW(
                0, UPDOWN_CLASSW, nullptr,
                WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_AUTOBUDDY, 0, 0, 0,
                0, window, nullptr, instance, nullptr);
            // Position and size are left at zero because a status bar places itself along the
            // bottom edge of its parent.
            State(window).statusBar = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr,
                                                      WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0,
                                                      0, 0, window, nullptr, instance, nullptr);
            // With no callback the ticks arrive as WM_TIMER, whether the window is visible or
            // hidden.
            SetTimer(window, kTimerId, 1000, nullptr);
            return 0;
        }
        case WM_TIMER: {
            int& left = State(window).secondsLeft;
            // Runs 3600, 3599, ... 1, 0 and then starts again at 3600, so zero is shown for one
            // tick.
            left = left > 0 ? left - 1 : 3600;
            ShowTime(window);
            return 0;
        }
        case WM_SIZE:
            // The status bar works out its new place from the parent's client area, so the zeros
            // do no harm.
            SendMessageW(State(window).statusBar, WM_SIZE, 0, 0);
            return 0;
        case kTrayMessage:
            // The icon reports the mouse message in lParam; acting on the button's release toggles
            // the window once per click.
            if (lParam == WM_LBUTTONUP) {
                ShowWindow(window, IsWindowVisible(window) ? SW_HIDE : SW_SHOW);
            }
            return 0;
        case WM_DESTROY:
            KillTimer(window, kTimerId);
            // Done while the window handle still exists, as the icon is identified by it.
            RemoveTrayIcon(window);
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int show) {
    // Registers the status bar and up-down classes, which must be there before WM_CREATE makes
    // those controls.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
    const HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = icon;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    // A system colour may stand in for a brush when 1 is added to its index.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"ZephrantFloor";
    RegisterClassExW(&windowClass);

    // The wanted client area; AdjustWindowRectEx widens it by the frame and moves left and top
    // below zero, hence the subtractions when the window is created.
    RECT frame{0, 0, 384, 133};
    const DWORD style = WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX;
    AdjustWindowRectEx(&frame, style, FALSE, WS_EX_TOOLWINDOW);
    // Has to outlive the window, which keeps a bare pointer to it; it lasts until the message loop
    // is over.
    Floor state;
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Floor", style, 781, 650,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                  nullptr, instance, &state);
    if (window == nullptr) {
        return 1;
    }
    AddTrayIcon(window, icon);
    // Shows the full time at once; otherwise the status bar would stay empty until the first tick.
    ShowTime(window);
    if (std::wcsstr(commandLine, L"--hide") == nullptr) {
        ShowWindow(window, show);
    }

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Provides Tab between the controls and Enter for the default button. A message it has
        // handled must not be dispatched a second time.
        if (!IsDialogMessageW(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}
