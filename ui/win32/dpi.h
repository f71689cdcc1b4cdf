#pragma once

// Per-monitor dpi, with the older system-wide answers on systems that lack
// the per-monitor functions.

#include <windows.h>

namespace zephrant::win32 {

// Asks for per-monitor awareness (version 2 where there is one); called once
// before the first window.
void EnableDpiAwareness();

// The dpi of the monitor the window is on.
int WindowDpi(HWND window);

// The outer size of a window with this style whose client area is
// clientWidth x clientHeight at dpi.
SIZE OuterSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi);

// The width of a check box's box at dpi.
int CheckMarkWidth(int dpi);

// The message font of the desktop at a height of 8 points at dpi.
LOGFONTW MessageFontAt(int dpi);

}  // namespace zephrant::win32
