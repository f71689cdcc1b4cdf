/*
 * One event filter on the application object sees the events of every widget on the GUI thread,
 * and sets the taskbar hints on a window while its Show event is still on the way to it.
 */
#include "ui/qt/owned_window.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include "ui/qt/x11_window.h"

namespace zephrant {
namespace {

class TOwnedWindowsOffTaskbar final : public QObject {
  public:
    explicit TOwnedWindowsOffTaskbar(QWidget& mainWindow)
        : QObject(&mainWindow), mainWindow_(mainWindow) {
        qApp->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Sent as Qt shows a window, before it is mapped.
        if (event->type() != QEvent::Show || event->spontaneous() || !watched->isWidgetType()) {
            return false;
        }
        auto& window = static_cast<QWidget&>(*watched);
        const Qt::WindowType type = window.windowType();
        // Child widgets get Show events too and fail isWindow; a Qt::Popup, Qt::ToolTip or
        // Qt::Tool window fails the type test.
        if (&window != &mainWindow_ && window.isWindow() &&
            (type == Qt::Window || type == Qt::Dialog)) {
            SetSkipTaskbar(window, true, true);
        }
        return false;
    }

  private:
    QWidget& mainWindow_;
};

}  // namespace

void KeepOwnedWindowsOffTaskbar(QWidget& mainWindow) {
    new TOwnedWindowsOffTaskbar(mainWindow);  // owned by the main window
}

}  // namespace zephrant
