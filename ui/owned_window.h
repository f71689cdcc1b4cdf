#pragma once

// The windows the program opens besides the main window (its boxes and the
// Browse dialog) belong to it: transient for it, and like it kept off
// taskbars and pagers.

class QWidget;

namespace zephrant {

// Writes the taskbar and pager hints on window before every mapping; the
// window manager drops them whenever the window is hidden.
void KeepOffTaskbar(QWidget& window);

}  // namespace zephrant
