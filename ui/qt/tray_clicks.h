#pragma once

// Turns the tray's activation reports into the component's click events: a
// single click is reported only once the double-click time has passed without
// a second one, and a double click is reported alone. XEmbed trays report a
// double click as a trigger followed by a double click; StatusNotifierItem
// trays send two triggers instead (waybar three). Each gives one double click.
// A middle click is a single click of its own, reported at once.

#include <QElapsedTimer>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

namespace zephrant {

class TTrayClicks final : public QObject {
    Q_OBJECT
  public:
    TTrayClicks(int doubleClickMs, QObject* parent = nullptr);

    void Activated(QSystemTrayIcon::ActivationReason reason);

  signals:
    void Click();
    void DblClick();

  private:
    void ReportDouble();

    int doubleClickMs_;
    QTimer pendingSingle_;
    QElapsedTimer sinceDouble_;
    // The last double click was made of two triggers, and a third may follow
    // as part of it.
    bool echoPossible_ = false;
};

}  // namespace zephrant
