#pragma once

// The tray icon component: the icon with its tooltip and menu, the click and
// double-click events, and showing and hiding the main window through the
// notification area. With no notification area there is nothing to click, so
// hiding becomes minimizing and the window keeps its taskbar entry until a
// tray appears.

#include <QIcon>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "ui/qt/tray_backend.h"
#include "ui/qt/tray_clicks.h"

class QMenu;
class QWidget;

namespace zephrant {

class TTrayIcon final : public QObject {
    Q_OBJECT
  public:
    // The icon is shown by ShowIcon and stays for the life of the component.
    // clock: as TTrayClicks takes it.
    TTrayIcon(QWidget& mainWindow, std::unique_ptr<ITrayBackend> backend, int doubleClickMs,
              std::function<qint64()> clock = {}, QObject* parent = nullptr);
    ~TTrayIcon() override;

    void SetIcon(const QIcon& icon);
    void SetHint(const QString& hint);
    void SetPopupMenu(QMenu* menu);
    void ShowIcon();

    // Back from the tray (or from a minimize), to the foreground.
    void ShowMainWindow();
    // Into the tray, or minimized when there is no tray.
    void HideMainWindow();
    // Keeps the window off taskbars and pagers while a tray can hold it.
    void HideTaskbarButton();
    // The application's minimize: into the tray; nothing when already there.
    void MinimizeApplication();

    bool TrayAvailable() const { return trayAvailable_; }
    // Looks whether a tray came or went: when the backend reports a change,
    // or from a slow timer while it cannot.
    void CheckTray();
    bool Polling() const { return poll_.isActive(); }

    ITrayBackend& Backend() { return *backend_; }

  signals:
    void Click();
    void DblClick();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void UpdatePolling();
    void TrayCameOrWent(bool available);

    QWidget& window_;
    std::unique_ptr<ITrayBackend> backend_;
    TTrayClicks clicks_;
    QTimer poll_;
    bool trayAvailable_;
};

}  // namespace zephrant
