#include "ui/qt/tray_icon.h"

#include <QEvent>
#include <QMenu>
#include <QWidget>

#include "ui/form/texts.h"
#include "ui/qt/x11_window.h"

namespace zephrant {

namespace {
// How often to look for a tray that came late or went away.
constexpr int kTrayPollMs = 2000;
constexpr int kTrayRecheckMs = 500;
}  // namespace

TTrayIcon::TTrayIcon(QWidget& mainWindow, std::unique_ptr<ITrayBackend> backend, int doubleClickMs,
                     std::function<qint64()> clock, QObject* parent)
    : QObject(parent),
      window_(mainWindow),
      backend_(std::move(backend)),
      clicks_(doubleClickMs, std::move(clock)),
      trayAvailable_(backend_->TrayAvailable()) {
    // A click on the icon proves a tray is there, even before the next poll
    // has seen it come; learn that first, or the click would minimize instead
    // of hiding into the tray.
    connect(backend_.get(), &ITrayBackend::Activated, this, &TTrayIcon::CheckTray);
    connect(backend_.get(), &ITrayBackend::Activated, &clicks_, &TTrayClicks::Activated);
    connect(&clicks_, &TTrayClicks::Click, this, &TTrayIcon::Click);
    connect(&clicks_, &TTrayClicks::DblClick, this, &TTrayIcon::DblClick);
    connect(backend_.get(), &ITrayBackend::TrayChanged, this, [this] {
        CheckTray();
        // The toolkit may learn of the change a moment after we do.
        QTimer::singleShot(kTrayRecheckMs, this, &TTrayIcon::CheckTray);
    });
    connect(&poll_, &QTimer::timeout, this, &TTrayIcon::CheckTray);
    UpdatePolling();
    window_.installEventFilter(this);
}

TTrayIcon::~TTrayIcon() {
    window_.removeEventFilter(this);
    backend_->Hide();
}

void TTrayIcon::SetIcon(const QIcon& icon) {
    backend_->SetIcon(icon);
}

void TTrayIcon::SetHint(const QString& hint) {
    backend_->SetToolTip(hint.left(form::kTrayHintMax));
}

void TTrayIcon::SetPopupMenu(QMenu* menu) {
    backend_->SetContextMenu(menu);
}

void TTrayIcon::ShowIcon() {
    backend_->Show();
}

void TTrayIcon::ShowMainWindow() {
    // Mapped first, then restored: X11 restores an iconic window by mapping
    // it, and Qt does that only for a window it knows to be shown.
    window_.show();
    if (window_.isMinimized()) {
        window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
    }
    window_.raise();
    // Without a tray only a time-up with make noise shows the window, and
    // minimizes it at once. Qt holds an activation back until the window is
    // mapped, which is after that minimize, and a window manager that
    // activates an iconic window restores it: the window would stay shown.
    if (trayAvailable_) {
        window_.activateWindow();
    }
}

void TTrayIcon::HideMainWindow() {
    if (trayAvailable_) {
        window_.hide();
    } else if (!window_.isMinimized()) {
        window_.showMinimized();
    }
    HideTaskbarButton();
}

void TTrayIcon::HideTaskbarButton() {
    SetSkipTaskbar(window_, trayAvailable_, false);
}

void TTrayIcon::MinimizeApplication() {
    if (!window_.isVisible()) {
        return;  // already in the tray
    }
    if (trayAvailable_) {
        window_.hide();
    } else if (!window_.isMinimized()) {
        window_.showMinimized();
    }
}

void TTrayIcon::CheckTray() {
    const bool available = backend_->TrayAvailable();
    if (available != trayAvailable_) {
        TrayCameOrWent(available);
    }
    UpdatePolling();
}

void TTrayIcon::UpdatePolling() {
    // A tray that tells us when it goes needs no wake-ups to look for it.
    if (backend_->TrayWatched()) {
        poll_.stop();
    } else if (!poll_.isActive()) {
        poll_.start(kTrayPollMs);
    }
}

void TTrayIcon::TrayCameOrWent(bool available) {
    trayAvailable_ = available;
    if (available) {
        // Dock the icon in the new tray; a window minimized for want of a
        // tray goes into it.
        backend_->Hide();
        backend_->Show();
        if (window_.isVisible() && window_.isMinimized()) {
            window_.hide();
        }
        HideTaskbarButton();
    } else if (!window_.isVisible()) {
        // Hidden in a tray that is gone: reachable again through the taskbar.
        window_.showMinimized();
    } else {
        HideTaskbarButton();
    }
}

bool TTrayIcon::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        switch (event->type()) {
            case QEvent::Show:
                if (!event->spontaneous()) {
                    // Mapping is next; the window manager drops the hints
                    // whenever the window is hidden.
                    SetSkipTaskbar(window_, trayAvailable_, true);
                }
                break;
            case QEvent::WindowStateChange:
                if (trayAvailable_ && window_.isMinimized() && window_.isVisible()) {
                    // Minimize to tray, once the minimize itself is done. Qt
                    // may briefly report a window that was hidden while
                    // minimized as minimized again as it is shown; only a
                    // window the window manager really iconified goes.
                    QMetaObject::invokeMethod(
                        this,
                        [this] {
                            if (trayAvailable_ && window_.isMinimized() &&
                                IsIconic(window_).value_or(true)) {
                                HideMainWindow();
                            }
                        },
                        Qt::QueuedConnection);
                }
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace zephrant
