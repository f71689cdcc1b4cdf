#pragma once

// The notification-area icon itself, behind a small interface so that the
// window's tests can stand in for the desktop's tray.

#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <memory>

class QMenu;

namespace zephrant {

class ITrayBackend : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    ~ITrayBackend() override = default;

    virtual void SetIcon(const QIcon& icon) = 0;
    virtual void SetToolTip(const QString& text) = 0;
    virtual void SetContextMenu(QMenu* menu) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Whether a notification area is there to hold the icon now.
    virtual bool TrayAvailable() const = 0;

  signals:
    void Activated(QSystemTrayIcon::ActivationReason reason);
};

class TQtTrayBackend final : public ITrayBackend {
    Q_OBJECT
  public:
    explicit TQtTrayBackend(QObject* parent = nullptr);

    void SetIcon(const QIcon& icon) override;
    void SetToolTip(const QString& text) override;
    void SetContextMenu(QMenu* menu) override;
    void Show() override;
    void Hide() override;
    bool TrayAvailable() const override;

  private:
    QSystemTrayIcon icon_;
};

}  // namespace zephrant
