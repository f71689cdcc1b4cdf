#pragma once

// The main window: the interval, the target, the two options, the command
// buttons and the status line, with the tray icon that keeps the program
// reachable while the window is hidden. It makes its widgets from the shared
// design and hands their events to the shared handlers (ui/form); it is the
// countdown's view and the settings' view, and its place on the screen is
// TWindowPlacement's.

#include <QMargins>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/countdown.h"
#include "settings/settings.h"
#include "ui/form/main_form_logic.h"
#include "ui/form/timings.h"
#include "ui/qt/desktop.h"
#include "ui/qt/tray_backend.h"
#include "ui/qt/tray_icon.h"
#include "ui/qt/window_placement.h"

class QFileDialog;
class QMenu;

namespace zephrant {

class TFormWidgets;

// What the window works with. The program uses PlatformParts(); tests put
// fakes in their place.
struct TMainFormParts {
    std::unique_ptr<ICountdownServices> services;
    std::unique_ptr<IDesktop> desktop;
    std::unique_ptr<ITrayBackend> tray;
    // Empty: the program's own settings file, its folder made current.
    std::string settingsPath;
    // The target of a first start, looked for only when the settings have none.
    TDefaultTarget defaultTarget;
    // Opened by About and Home.
    std::string homePage;
    int doubleClickMs = form::kDoubleClickFallbackMs;
    // The tray's clock, milliseconds; empty: a steady one.
    std::function<qint64()> trayClock;
    // The window manager's frame: see TWindowPlacement.
    std::function<TWindowPlacement::FrameAnswer(QWidget&)> askFrame;
    std::function<std::optional<QMargins>(QWidget&)> measureFrame;
};

// The real parts; targets are started without ownVariables, the variables
// the program set for Qt.
TMainFormParts PlatformParts(std::vector<std::string> ownVariables = {});

class TMainForm final : public QWidget,
                        public ICountdownView,
                        public ISettingsView,
                        private form::IMainFormPort {
    Q_OBJECT
  public:
    // Loads the design, then runs FormCreate.
    explicit TMainForm(TMainFormParts parts);
    // Runs FormDestroy, then removes the tray icon.
    ~TMainForm() override;

    // Shows the window as the program starts: where the settings put it, in
    // the foreground.
    void ShowOnStart();
    void setVisible(bool visible) override;

    TCountdownController& Controller() { return logic_->Controller(); }
    TTrayIcon& Tray() { return *tray_; }
    TWindowPlacement& Placement() { return *placement_; }
    std::string StatusText() const;

    // ICountdownView and ISettingsView
    std::string IntervalText() const override;
    std::string Target() const override;
    bool RunOnce() const override;
    bool MakeNoise() const override;
    void SetStatusText(const std::string& text) override;
    void SetCaption(const std::string& text) override;
    void SetIntervalColour(TColor colour) override;
    void ShowMainWindow() override { tray_->ShowMainWindow(); }
    void MinimizeApplication() override { tray_->MinimizeApplication(); }
    void SetInterval(std::int32_t value) override;
    void SetTarget(const std::string& target) override;
    void SetRunOnce(bool value) override;
    void SetMakeNoise(bool value) override;
    // ISettingsView's placement: outer positions and sizes, the window
    // manager's frame included, in device-independent pixels.
    bool Maximized() const override { return placement_->Maximized(); }
    void SetMaximized() override { placement_->SetMaximized(); }
    int Left() const override { return placement_->Left(); }
    int Top() const override { return placement_->Top(); }
    int Width() const override { return placement_->Width(); }
    int Height() const override { return placement_->Height(); }
    void SetLeft(int left) override { placement_->SetLeft(left); }
    void SetTop(int top) override { placement_->SetTop(top); }
    void SetWidth(int width) override { placement_->SetWidth(width); }
    void SetHeight(int height) override { placement_->SetHeight(height); }
    WindowSize MinimumSize() const override { return placement_->MinimumSize(); }
    ScreenRect PrimaryScreen() const override { return placement_->PrimaryScreen(); }
    std::vector<ScreenRect> Screens() const override { return placement_->Screens(); }
    ScreenRect WorkArea() const override { return placement_->WorkArea(); }

  signals:
    // The window was closed: the program ends its event loop.
    void Closed();

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void CreateDesign();
    void Connect();
    void btnBrowseClick();

    // IMainFormPort
    bool WindowShown() const override { return isVisible() && !isMinimized(); }
    void HideMainWindow() override { tray_->HideMainWindow(); }
    void HideTaskbarButton() override { tray_->HideTaskbarButton(); }
    void ShowInfo(const std::string& text) override { desktop_->ShowInfo(text); }
    void ShowError(const std::string& message) override { desktop_->ShowError(message); }
    void AutoStartSelf() override { desktop_->AutoStartSelf(true); }

    std::unique_ptr<ICountdownServices> services_;
    std::unique_ptr<IDesktop> desktop_;
    std::unique_ptr<TFormWidgets> widgets_;
    TWindowPlacement* placement_ = nullptr;  // a child of the window
    QMenu* popup_ = nullptr;
    QFileDialog* openDialog_ = nullptr;  // made at the first Browse
    std::unique_ptr<TTrayIcon> tray_;
    // The latest title; a window hidden in the tray gets it when it shows.
    QString caption_;
    int titlesSinceRelease_ = 0;
    // The target as the settings had it, bytes that are not UTF-8 included.
    std::string loadedTarget_;
    std::unique_ptr<form::TMainFormLogic> logic_;
};

}  // namespace zephrant
