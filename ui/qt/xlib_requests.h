#pragma once

// Qt sets a window's WM_NAME through Xlib while XCB owns the event queue. In
// that mode Xlib records every request it sends and forgets the records only
// when it next waits for a reply, which nothing in Qt ever does: each title
// change leaves a few dozen bytes behind. A round trip now and then lets Xlib
// let go of them. Does nothing without an X server or without Xlib.

namespace zephrant {

void ReleaseXlibRequests();

}  // namespace zephrant
