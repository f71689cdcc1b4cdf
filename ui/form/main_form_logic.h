#pragma once

// The main window's handlers, written once for every front end, over a small
// view port as the countdown controller is: start-up and shut-down with the
// settings file, the tray icon's click and double click, About then the home
// page, Auto run and Browse's first folder. Every handler turns a failure of
// the system into the error box, as nothing else catches it.

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "engine/countdown.h"
#include "settings/settings.h"
#include "ui/form/design.h"

namespace zephrant::form {

// What the handlers need from the window beyond the countdown's view.
class IMainFormPort {
  public:
    virtual ~IMainFormPort() = default;
    // The window is on screen: visible and not minimized.
    virtual bool WindowShown() const = 0;
    virtual void HideMainWindow() = 0;
    virtual void HideTaskbarButton() = 0;
    // A modal box that returns when the user closes it.
    virtual void ShowInfo(const std::string& text) = 0;
    // The error box of a failure that nothing else caught.
    virtual void ShowError(const std::string& message) = 0;
    // Registers the running executable to start when the user logs on.
    virtual void AutoStartSelf() = 0;
};

struct MainFormSettings {
    // Empty: the program's own settings file, its folder made current.
    std::string path;
    // The target of a first start, looked for only when the settings have none.
    TDefaultTarget defaultTarget;
};

class TMainFormLogic {
  public:
    TMainFormLogic(ICountdownView& view, ISettingsView& settingsView, IMainFormPort& port,
                   ICountdownServices& services, MainFormSettings settings, std::string homePage);
    ~TMainFormLogic();
    TMainFormLogic(const TMainFormLogic&) = delete;
    TMainFormLogic& operator=(const TMainFormLogic&) = delete;

    // Hides the taskbar button, makes the countdown (ElapsedSeconds cleared,
    // the ticker stopped) and loads the settings, which place the window and
    // start or stop the ticker.
    void FormCreate();
    // Saves the settings (a failure reaches the error box and the program
    // ends all the same), then destroys the ticker, which notifies its stop
    // to the still existing window. Once only.
    void FormDestroy();
    bool Created() const { return controller_ != nullptr; }
    TCountdownController& Controller() { return *controller_; }

    void FormActivate();
    void FormClick();
    void spnTimeChange();
    void btnRunClick();
    void btnStartClick();
    void btnStopClick();
    void btnResetClick();
    void btnAutoRunClick();
    void btnAboutClick();
    void btnHomeClick();
    // Shown: into the tray; hidden or minimized: back to the foreground.
    void TrayIconClick();
    void TrayIconDblClick();

    // Runs handler; a failure reaches the error box.
    void Guarded(const std::function<void()>& handler);

  private:
    ICountdownView& view_;
    ISettingsView& settingsView_;
    IMainFormPort& port_;
    ICountdownServices& services_;
    MainFormSettings settings_;
    std::string homePage_;
    std::unique_ptr<TCountdownController> controller_;
};

// The handler a click on a button of the design runs; none for Browse,
// whose dialog is the front end's own.
using TFormHandler = void (TMainFormLogic::*)();
TFormHandler ClickHandler(ControlId id);

// Where the Browse dialog starts: the program's folder for an empty target;
// otherwise the target's folder part, up to and including its last separator
// (one of separators), when folderExists says it is there (or is empty);
// otherwise nothing, leaving the choice to the dialog.
std::string BrowseInitialFolder(const std::string& target, const std::string& programFolder,
                                const std::string& separators,
                                const std::function<bool(const std::string&)>& folderExists = {});

}  // namespace zephrant::form
