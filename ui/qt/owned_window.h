#pragma once

// The windows the program opens besides the main window (its boxes, the
// Browse dialog and the boxes that dialog opens) belong to it: transient for
// it, and like it kept off taskbars and pagers.

class QWidget;

namespace zephrant {

// From now on, as long as mainWindow lives, every other window of the
// program (not popups and tooltips, which no taskbar lists) gets the taskbar
// and pager hints before each mapping; the window manager drops them
// whenever a window is hidden.
void KeepOwnedWindowsOffTaskbar(QWidget& mainWindow);

}  // namespace zephrant
