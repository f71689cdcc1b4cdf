#include "ui/qt/tray_backend.h"

#include <QMenu>

#include "ui/qt/x11_tray_watch.h"

namespace zephrant {

TQtTrayBackend::TQtTrayBackend(QObject* parent)
    : ITrayBackend(parent), watch_(TX11TrayWatch::Create()) {
    connect(&icon_, &QSystemTrayIcon::activated, this, &ITrayBackend::Activated);
    if (watch_) {
        connect(watch_.get(), &TX11TrayWatch::Changed, this, &ITrayBackend::TrayChanged);
    }
}

TQtTrayBackend::~TQtTrayBackend() = default;

void TQtTrayBackend::SetIcon(const QIcon& icon) {
    icon_.setIcon(icon);
}
void TQtTrayBackend::SetToolTip(const QString& text) {
    icon_.setToolTip(text);
}
void TQtTrayBackend::SetContextMenu(QMenu* menu) {
    icon_.setContextMenu(menu);
}
void TQtTrayBackend::Show() {
    icon_.show();
}
void TQtTrayBackend::Hide() {
    icon_.hide();
}
bool TQtTrayBackend::TrayAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}
// Only an X11 tray that is there now is watched: a tray reached over D-Bus,
// or none at all, is still looked for now and then.
bool TQtTrayBackend::TrayWatched() const {
    return watch_ && watch_->HasOwner();
}

}  // namespace zephrant
