#include "ui/owned_window.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include "ui/x11_window.h"

namespace zephrant {
namespace {

class TOffTaskbar final : public QObject {
  public:
    explicit TOffTaskbar(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Sent as Qt shows the window, before it is mapped.
        if (watched == &window_ && event->type() == QEvent::Show && !event->spontaneous()) {
            SetSkipTaskbar(window_, true, true);
        }
        return false;
    }

  private:
    QWidget& window_;
};

}  // namespace

void KeepOffTaskbar(QWidget& window) {
    new TOffTaskbar(window);  // owned by the window
}

}  // namespace zephrant
