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

class TX11TrayWatch;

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
    // True while TrayChanged will report that tray going away, so that
    // nobody needs to poll TrayAvailable.
    virtual bool TrayWatched() const { return false; }

  signals:
    void Activated(QSystemTrayIcon::ActivationReason reason);
    // A notification area came or went; TrayAvailable tells which.
    void TrayChanged();
};

class TQtTrayBackend final : public ITrayBackend {
    Q_OBJECT
  public:
    explicit TQtTrayBackend(QObject* parent = nullptr);
    ~TQtTrayBackend() override;

    void SetIcon(const QIcon& icon) override;
    void SetToolTip(const QString& text) override;
    void SetContextMenu(QMenu* menu) override;
    void Show() override;
    void Hide() override;
    bool TrayAvailable() const override;
    bool TrayWatched() const override;

  private:
    QSystemTrayIcon icon_;
    std::unique_ptr<TX11TrayWatch> watch_;
};

}  // namespace zephrant
