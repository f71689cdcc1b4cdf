#pragma once

// What the X11 window manager needs to be told about the main window, beyond
// what Qt says: the taskbar and pager hints, and the frame it will draw. On
// other platforms these do nothing.

#include <QMargins>
#include <optional>

class QWidget;

struct xcb_connection_t;

namespace zephrant {

// Qt's connection to the X server, or null when there is none.
xcb_connection_t* X11Connection();

// True when the program talks to an X server.
bool OnX11();

// Adds (skip) or removes _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER.
// beforeMap: the window is about to be mapped, so its property is written
// directly; otherwise a shown window asks the window manager, and a hidden one
// has its property written for its next mapping.
void SetSkipTaskbar(QWidget& window, bool skip, bool beforeMap);

// Whether the window carries both hints now (read back from the server).
bool HasSkipTaskbar(QWidget& window);

// Whether the window manager holds the window iconified (WM_STATE), or
// nothing when there is no X server to ask.
std::optional<bool> IsIconic(QWidget& window);

// The frame that the window manager says it has put around the window
// (_NET_FRAME_EXTENTS), in the window's own pixels; nothing when it has not
// said so, or there is no X server.
std::optional<QMargins> FrameExtents(QWidget& window);

// The frame that the window manager will put around the window, in the
// window's own pixels, asked for before the window is first mapped: the
// question goes out on construction, and Await takes the answer. Nothing when
// there is no X server or no window manager that answers in time.
class TFrameExtentsRequest {
  public:
    explicit TFrameExtentsRequest(QWidget& window);
    std::optional<QMargins> Await(int timeoutMs);

  private:
    QWidget& window_;
    bool sent_ = false;
};

}  // namespace zephrant
