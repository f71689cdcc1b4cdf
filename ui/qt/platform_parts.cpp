#include <QApplication>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/form/timings.h"
#include "ui/qt/default_target.h"
#include "ui/qt/desktop.h"
#include "ui/qt/tray_backend.h"
#include "ui/qt/unit_main.h"
#include "ui/qt/x11_window.h"

namespace zephrant {

namespace {
// Long enough for a window manager's round trip, short enough not to delay
// the start noticeably when none answers.
constexpr int kFrameRequestMs = 250;
}  // namespace

TMainFormParts PlatformParts(std::vector<std::string> ownVariables) {
    TMainFormParts parts;
    parts.services = std::make_unique<PlatformServices>(std::move(ownVariables));
    parts.desktop = std::make_unique<TQtDesktop>();
    parts.tray = std::make_unique<TQtTrayBackend>();
    parts.defaultTarget = [] {
        return DefaultCalculator(qEnvironmentVariable("PATH").toStdString());
    };
    parts.homePage = ZEPHRANT_HOME_PAGE;
    parts.doubleClickMs = form::DoubleClickTime(QApplication::doubleClickInterval());
    parts.askFrame = [](QWidget& window) {
        auto request = std::make_shared<TFrameExtentsRequest>(window);
        return [request] { return request->Await(kFrameRequestMs); };
    };
    // Read from the server each time: Qt keeps the frame it worked out while
    // the window manager was still building it.
    parts.measureFrame = [](QWidget& window) { return FrameExtents(window); };
    return parts;
}

}  // namespace zephrant
