#pragma once

// Sanity of a window frame as a window manager reports it.

#include <QMargins>
#include <QSize>

namespace zephrant {

// Whether a frame can be real: no side negative, and the sides together
// smaller than half the screen each way. A frame measured while the window
// manager is still building its frame window (briefly 1 x 1 pixels) fails,
// and so would anything worked out from it.
bool PlausibleFrame(const QMargins& frame, const QSize& screen);

}  // namespace zephrant
