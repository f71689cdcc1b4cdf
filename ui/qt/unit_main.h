#pragma once

// The main window: the interval, the target, the two options, the command
// buttons and the status line, with the tray icon that keeps the program
// reachable while the window is hidden. Its handlers drive the countdown
// controller; it is the controller's view and the settings' view.

#include <QMargins>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/countdown.h"
#include "settings/settings.h"
#include "ui/qt/desktop.h"
#include "ui/qt/tray_backend.h"
#include "ui/qt/tray_icon.h"

class QAction;
class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;

namespace zephrant {

class TIntervalEdit;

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
    int doubleClickMs = 400;
    // The window manager's frame, asked for before the window first shows:
    // the question goes out as soon as the design is loaded, and the answer
    // is taken when the settings place the window, so that the window
    // manager's reply overlaps the rest of the start.
    using FrameAnswer = std::function<std::optional<QMargins>()>;
    std::function<FrameAnswer(QWidget&)> askFrame;
    // The frame around the shown window as the window manager tells it now;
    // where it tells nothing (or this is empty), Qt's frame geometry.
    std::function<std::optional<QMargins>(QWidget&)> measureFrame;
};

// The real parts; targets are started without ownVariables, the variables
// the program set for Qt.
TMainFormParts PlatformParts(std::vector<std::string> ownVariables = {});

class TMainForm final : public QWidget, public ICountdownView, public ISettingsView {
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

    TCountdownController& Controller() { return *controller_; }
    std::string StatusText() const;

    // ICountdownView and ISettingsView
    std::string IntervalText() const override;
    std::string Target() const override;
    bool RunOnce() const override;
    bool MakeNoise() const override;
    void SetStatusText(const std::string& text) override;
    void SetCaption(const std::string& text) override;
    void SetIntervalColour(TColor colour) override;
    void ShowMainWindow() override;
    void MinimizeApplication() override;

    // ISettingsView: outer positions and sizes, the window manager's frame
    // included, in device-independent pixels.
    bool Maximized() const override;
    void SetMaximized() override;
    int Left() const override;
    int Top() const override;
    int Width() const override;
    int Height() const override;
    void SetLeft(int left) override;
    void SetTop(int top) override;
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    WindowSize MinimumSize() const override;
    ScreenRect PrimaryScreen() const override;
    std::vector<ScreenRect> Screens() const override;
    void SetInterval(std::int32_t value) override;
    void SetTarget(const std::string& target) override;
    void SetRunOnce(bool value) override;
    void SetMakeNoise(bool value) override;

    // Event handlers.
    void FormCreate();
    void FormDestroy();
    void FormActivate();
    void FormClick();
    void spnTimeChange();
    void btnRunClick();
    void btnStartClick();
    void btnStopClick();
    void btnResetClick();
    void btnBrowseClick();
    void btnAutoRunClick();
    void btnAboutClick();
    void btnHomeClick();
    void mnuExitClick();
    void TrayIconClick();
    void TrayIconDblClick();

    // The design's controls and components, owned by the window.
    TIntervalEdit* spnTime = nullptr;
    QLabel* lblInterval = nullptr;
    QPushButton* btnRun = nullptr;
    QLineEdit* edtPath = nullptr;
    QLabel* lblPath = nullptr;
    QPushButton* btnAutoRun = nullptr;
    QPushButton* btnAbout = nullptr;
    QMenu* Popup = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuRun = nullptr;
    QStatusBar* StatBar = nullptr;
    QPushButton* btnBrowse = nullptr;
    QFileDialog* OpenDialog = nullptr;  // made at the first Browse
    QCheckBox* chkRunOnce = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnReset = nullptr;
    QCheckBox* chkMakeNoise = nullptr;
    QPushButton* btnHome = nullptr;
    std::unique_ptr<TTrayIcon> TrayIcon;

  signals:
    // The window was closed: the program ends its event loop.
    void Closed();

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void CreateDesign();
    void InitMainWindow();
    void ApplyAnchors();
    void LearnFrame();
    void RefuseMaximize();
    std::optional<QMargins> MeasureFrame();
    QRect ClientRect() const;
    template <typename Handler>
    void Guarded(Handler&& handler);

    std::unique_ptr<ICountdownServices> services_;
    std::unique_ptr<IDesktop> desktop_;
    std::string settingsPath_;
    TDefaultTarget defaultTarget_;
    std::string homePage_;
    std::function<TMainFormParts::FrameAnswer(QWidget&)> askFrame_;
    TMainFormParts::FrameAnswer frameAnswer_;
    std::function<std::optional<QMargins>(QWidget&)> measureFrame_;

    // Each control's design rectangle and the edges it keeps its distance to.
    struct Anchored {
        QWidget* widget;
        QRect design;
        int anchors;
    };
    std::vector<Anchored> anchored_;
    QLabel* statText_ = nullptr;
    // The latest title; a window hidden in the tray gets it when it shows.
    QString caption_;
    int titlesSinceRelease_ = 0;
    // The target as the settings had it, bytes that are not UTF-8 included.
    std::string loadedTarget_;
    // The frame the window manager puts around the client area.
    QMargins frame_;
    bool frameLearnt_ = false;
    // What the settings asked for, outer edges and sizes, until the real
    // frame is known.
    struct Placement {
        int designWidth = 0, designHeight = 0;  // outer, with the guessed frame
        std::optional<int> left, top, width, height;
    };
    std::optional<Placement> placed_;
    // The client area when the window was last hidden. A window manager that
    // lets go of a hidden window may leave it where its frame was, and the
    // next show would then move the window by its title bar.
    std::optional<QRect> hiddenAt_;
    // The settings said maximized: the one way this window gets maximized.
    bool maximizeAllowed_ = false;
    // Where the design or the settings put the outer edges: Wayland places
    // windows itself and never tells where, so there these are saved again.
    int askedLeft_ = 0;
    int askedTop_ = 0;
    std::unique_ptr<TCountdownController> controller_;
};

}  // namespace zephrant
