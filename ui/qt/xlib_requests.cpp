#include "ui/qt/xlib_requests.h"

#include <QGuiApplication>

// Last: Xlib defines macros (None, Bool, Status) that Qt's headers must not see.
#include <X11/Xlib.h>

namespace zephrant {

void ReleaseXlibRequests() {
    if (qGuiApp == nullptr) {
        return;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 != nullptr && x11->display() != nullptr) {
        XSync(x11->display(), False);
    }
}

}  // namespace zephrant
