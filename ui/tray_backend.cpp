/*
 * Forwards each call to one QSystemTrayIcon and passes its activated signal on as Activated, so
 * that users of ITrayBackend need not hold the icon.
 */
#include "ui/tray_backend.h"

#include <QMenu>

namespace zephrant {

TQtTrayBackend::TQtTrayBackend(QObject* parent) : ITrayBackend(parent) {
    connect(&icon_, &QSystemTrayIcon::activated, this, &ITrayBackend::Activated);
}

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
// A static query, so the answer does not depend on whether this icon is shown.
bool TQtTrayBackend::TrayAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

}  // namespace zephrant
