/*
 * Looks up the newer per-monitor dpi functions of user32 by name at run time and falls back to the
 * older system-wide calls when one is absent or fails. No state is kept between calls. Fallbacks
 * that need a base value use the 96 dpi design from the form layout.
 */
#include "ui/win32/dpi.h"

#include "ui/win32/form_layout.h"

namespace zephrant::win32 {

namespace {

constexpr int kFontPoints = 8;
constexpr int kPointsPerInch = 72;

// Looking the export up instead of linking to it lets the program load on systems whose user32
// lacks it; a null result sends the caller to its fallback.
template <typename Function>
Function UserFunction(const char* name) {
    const HMODULE user = GetModuleHandleW(L"user32.dll");
    if (user == nullptr) {
        return nullptr;
    }
    // Through a plain function type, as the compiler asks for casts between
    // unrelated function types.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(user, name)));
}

}  // namespace

void EnableDpiAwareness() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    // The per-monitor version 2 context is the pseudo handle -4.
    const auto perMonitorV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
    if (const auto set = UserFunction<SetContext>("SetProcessDpiAwarenessContext")) {
        if (set(perMonitorV2)) {
            return;
        }
        if (GetLastError() == ERROR_ACCESS_DENIED) {
            return;  // the manifest has set it already
        }
    }
    SetProcessDPIAware();
}

int WindowDpi(HWND window) {
    using GetDpi = UINT(WINAPI*)(HWND);
    if (const auto get = UserFunction<GetDpi>("GetDpiForWindow")) {
        if (const UINT dpi = get(window); dpi != 0) {
            return static_cast<int>(dpi);
        }
    }
    const HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : kDesignDpi;
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kDesignDpi;
}

SIZE OuterSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi) {
    using Adjust = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    // With the client area at the origin, the frame pushes left and top below zero, so the outer
    // size is the difference between opposite edges.
    RECT rect{0, 0, clientWidth, clientHeight};
    const auto adjust = UserFunction<Adjust>("AdjustWindowRectExForDpi");
    if (adjust == nullptr || !adjust(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi))) {
        // The fallback must start from the bare client size, whatever the failed call left in
        // rect.
        rect = {0, 0, clientWidth, clientHeight};
        AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    }
    return {rect.right - rect.left, rect.bottom - rect.top};
}

int CheckMarkWidth(int dpi) {
    using GetMetric = int(WINAPI*)(int, UINT);
    if (const auto get = UserFunction<GetMetric>("GetSystemMetricsForDpi")) {
        if (const int width = get(SM_CXMENUCHECK, static_cast<UINT>(dpi)); width > 0) {
            return width;
        }
    }
    return ScaleToDpi(GetSystemMetrics(SM_CXMENUCHECK), dpi);
}

LOGFONTW MessageFontAt(int dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    LOGFONTW font{};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        font = metrics.lfMessageFont;
    } else {
        font.lfCharSet = DEFAULT_CHARSET;
        lstrcpynW(font.lfFaceName, L"MS Shell Dlg", LF_FACESIZE);
    }
    // A negative height asks for character height rather than cell height: 8 points at 96 dpi are
    // 8 * 96 / 72 = 10.67, rounded to -11.
    font.lfHeight = -MulDiv(kFontPoints, dpi, kPointsPerInch);
    font.lfWidth = 0;
    return font;
}

}  // namespace zephrant::win32
