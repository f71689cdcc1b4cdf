#pragma once

// Stand-ins for the desktop's tray and the message boxes, recording what the
// window asked of them in the log it shares with the fake system services.

#include <QMenu>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/fakes/fake_countdown_services.h"
#include "ui/qt/desktop.h"
#include "ui/qt/tray_backend.h"

namespace zephrant::testing {

class FakeTrayBackend final : public ITrayBackend {
  public:
    explicit FakeTrayBackend(Log& log) : log_(log) {}

    void SetIcon(const QIcon& i) override { icon = i; }
    void SetToolTip(const QString& text) override { toolTip = text; }
    void SetContextMenu(QMenu* m) override { menu = m; }
    void Show() override {
        ++shows;
        log_.push_back("tray icon shown");
    }
    void Hide() override {
        ++hides;
        if (outsideHides != nullptr) {
            ++*outsideHides;
        }
    }
    bool TrayAvailable() const override { return available; }
    bool TrayWatched() const override { return watched; }

    void Press(QSystemTrayIcon::ActivationReason reason) { emit Activated(reason); }
    // The tray's coming or going, as a watching backend reports it.
    void Report(bool nowAvailable) {
        available = nowAvailable;
        watched = nowAvailable;
        emit TrayChanged();
    }

    bool available = true;
    bool watched = false;
    QIcon icon;
    QString toolTip;
    QMenu* menu = nullptr;
    int shows = 0;
    int hides = 0;
    // Counts hides also here, for checks after the fake's owner destroyed it.
    int* outsideHides = nullptr;

  private:
    Log& log_;
};

class FakeDesktop final : public IDesktop {
  public:
    explicit FakeDesktop(Log& log) : log_(log) {}

    void SetOwner(QWidget* window) override { owner = window; }
    void ShowInfo(const std::string& text) override {
        log_.push_back("info " + text);
        if (whileInfoShows) {
            whileInfoShows();  // what happens while the modal box is up
        }
    }
    void ShowError(const std::string& message) override { log_.push_back("error " + message); }
    void AutoStartSelf(bool enable) override {
        log_.push_back(enable ? "auto start on" : "auto start off");
        if (!autoStartFailure.empty()) {
            throw std::runtime_error(autoStartFailure);
        }
    }
    void Beep() override { ++beeps; }

    std::string autoStartFailure;
    std::function<void()> whileInfoShows;
    QWidget* owner = nullptr;
    int beeps = 0;

  private:
    Log& log_;
};

}  // namespace zephrant::testing
