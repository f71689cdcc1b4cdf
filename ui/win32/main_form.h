#pragma once

// The main window TMainForm: the native controls made from the shared design
// (ui/form/design.h) and laid out by its rules, the tray icon and its menu.
// It is the countdown's view, the settings' view and the port of the shared
// handlers (ui/form/main_form_logic.h), to which it forwards the native
// events.

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/countdown.h"
#include "settings/settings.h"
#include "ui/form/main_form_logic.h"
#include "ui/win32/application.h"
#include "ui/win32/desktop.h"
#include "ui/win32/form_layout.h"
#include "ui/win32/interval_field.h"
#include "ui/win32/open_dialog.h"
#include "ui/win32/tray_icon.h"
#include "ui/win32/win_handles.h"

namespace zephrant::win32 {

inline constexpr const char* kDefaultTarget = "calc.exe";
// The maker's web site, opened by About and Home; set by the build.
inline constexpr const char* kHomePage = ZEPHRANT_HOME_PAGE;

enum MenuId : int {
    kMenuRun = 200,  // mnuRun
    kMenuExit,       // mnuExit
};

class TMainForm final : public ICountdownView, public ISettingsView, private form::IMainFormPort {
  public:
    // Creates the window from its design and adds the tray icon, then runs
    // FormCreate, which loads the settings. settingsPath empty: the program's
    // own "settings.ini", with the program's folder made current.
    TMainForm(TApplication& application, ICountdownServices& services, IDesktop& desktop,
              std::string settingsPath = {});
    ~TMainForm() override;
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    HWND Handle() const { return window_; }
    // A child control by id (for the interval field: its edit).
    HWND Control(ControlId id) const;
    HWND TargetLabel() const { return targetLabel_; }
    HWND ToolTip() const { return toolTip_.get(); }
    HMENU PopupMenu() const { return popup_.get(); }
    TIntervalField& IntervalField() { return *field_; }
    TTrayIcon& TrayIcon() { return *tray_; }
    form::TMainFormLogic& Logic() { return logic_; }
    TCountdownController& Controller() { return logic_.Controller(); }
    TOpenDialog& OpenDialog() { return openDialog_; }
    int Dpi() const { return dpi_; }

    // The start-up show command: minimized without activation leaves only
    // the tray icon, maximized shows the window maximized, anything else
    // shows it normally.
    void ShowAtStartup(int showCommand);
    // The message loop's keyboard handling for the window: Tab, arrows, Esc
    // and Enter. True when the message has been dealt with.
    bool PreTranslateMessage(MSG& message);
    // Hides and destroys the window: FormDestroy saves the settings and
    // destroys the ticker, and then the tray icon goes. Runs once.
    void Destroy();
    bool Destroyed() const { return destroyed_; }

    // ICountdownView and ISettingsView.
    std::string IntervalText() const override;
    std::string Target() const override;
    bool RunOnce() const override;
    bool MakeNoise() const override;
    void SetStatusText(const std::string& text) override;
    void SetCaption(const std::string& text) override;
    void SetIntervalColour(TColor colour) override;
    void ShowMainWindow() override;
    void MinimizeApplication() override;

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
    ScreenRect WorkArea() const override;
    // Where a maximize puts the window: its monitor's work area. False when
    // the monitor is not known, and the limits stay Windows' own.
    bool KeepMaximizedInWorkArea(MINMAXINFO& limits) const;
    void SetInterval(std::int32_t value) override;
    void SetTarget(const std::string& target) override;
    void SetRunOnce(bool value) override;
    void SetMakeNoise(bool value) override;

    std::string StatusText() const;
    std::string Caption() const;

    // The tray component's operations.
    void HideMainWindow() override;
    void HideTaskbarButton() override;

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The window's messages go through one table, kRoutes, from a message,
    // its control and notification to what answers it; nullopt hands the
    // message on to the default processing.
    using Reply = std::optional<LRESULT>;
    struct Route;
    static const Route kRoutes[];
    // A row's answer that runs one of the shared handlers.
    template <void (form::TMainFormLogic::*Handler)()>
    static Reply Fire(TMainForm& form, WPARAM wParam, LPARAM lParam);
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam);

    // form::IMainFormPort, besides the two above.
    bool WindowShown() const override;
    void ShowInfo(const std::string& text) override;
    void ShowError(const std::string& message) override;
    void AutoStartSelf() override;

    void CreateWindowFromDesign();
    void CreateControls();
    void CreateToolTips();
    void CreateTray();
    void ApplyDpi(int dpi);
    void Layout();
    int TextWidth(HWND control) const;
    int CheckBoxWidth(HWND control) const;

    void FormCreate();
    void btnBrowseClick();

    void ShowWindowNow();
    void FocusInitialControl();
    RECT RestoredRect() const;
    void Press(int id);

    TApplication& application_;
    ICountdownServices& services_;
    IDesktop& desktop_;

    HWND window_ = nullptr;
    int dpi_ = kDesignDpi;
    std::map<ControlId, HWND> controls_;
    HWND targetLabel_ = nullptr;
    std::unique_ptr<TIntervalField> field_;
    UniqueWindow toolTip_;
    UniqueFont font_;
    UniqueBrush targetBrush_;
    UniqueIcon bigIcon_;
    UniqueIcon smallIcon_;
    UniqueIcon browseIcon_;
    UniqueMenu popup_;
    TOpenDialog openDialog_;
    std::unique_ptr<TTrayIcon> tray_;
    form::TMainFormLogic logic_;

    // A maximize asked for before the window first shows.
    bool pendingMaximized_ = false;
    bool initialFocusDone_ = false;
    bool backgroundPressed_ = false;
    bool destroyed_ = false;
};

}  // namespace zephrant::win32
