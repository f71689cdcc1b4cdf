/*
 * Compares the margins of a frame with a screen size, both taken in the same unit.
 */
#include "ui/qt/window_frame.h"

namespace zephrant {

bool PlausibleFrame(const QMargins& frame, const QSize& screen) {
    if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0) {
        return false;
    }
    // Exactly half already fails: on a screen 1920 wide, sides adding up to 959 pass and 960 do
    // not.
    return 2 * (frame.left() + frame.right()) < screen.width() &&
           2 * (frame.top() + frame.bottom()) < screen.height();
}

}  // namespace zephrant
