/*
 * Turns window events into calls on the countdown controller, the services and the port, without
 * knowing which front end sends them. FormCreate has to run before the countdown buttons are used,
 * because it makes the controller they call; FormDestroy saves the settings and then releases it.
 * Handlers do their work inside Guarded, so a standard exception ends as an error box and does not
 * reach the front end's event loop. ClickHandler lets a front end find a button's handler by its
 * id.
 */
#include "ui/form/main_form_logic.h"

#include <utility>

#include "support/messages.h"

namespace zephrant::form {

TMainFormLogic::TMainFormLogic(ICountdownView& view, ISettingsView& settingsView,
                               IMainFormPort& port, ICountdownServices& services,
                               MainFormSettings settings, std::string homePage)
    : view_(view),
      settingsView_(settingsView),
      port_(port),
      services_(services),
      settings_(std::move(settings)),
      homePage_(std::move(homePage)) {}

TMainFormLogic::~TMainFormLogic() = default;

void TMainFormLogic::FormCreate() {
    port_.HideTaskbarButton();
    // Made before the settings are loaded, since loading needs its ticker. Interval changes that
    // loading causes then also find a controller in spnTimeChange.
    controller_ = std::make_unique<TCountdownController>(view_, services_);
    // An empty path selects the overload that takes none; FormDestroy makes the same choice, so
    // loading and saving stay paired.
    if (settings_.path.empty()) {
        LoadSettings(settingsView_, controller_->Ticker(), settings_.defaultTarget);
    } else {
        LoadSettings(settingsView_, controller_->Ticker(), settings_.path, settings_.defaultTarget);
    }
}

void TMainFormLogic::FormDestroy() {
    // Covers a window closed before FormCreate made the controller, and a second call after the
    // release below.
    if (!controller_) {
        return;
    }
    // Guarded on its own, so a failed save is reported and the controller is still released
    // afterwards.
    Guarded([this] {
        if (settings_.path.empty()) {
            SaveSettings(settingsView_, controller_->Ticker());
        } else {
            SaveSettings(settingsView_, controller_->Ticker(), settings_.path);
        }
    });
    // A running ticker notifies its stop to the closing window once more.
    controller_.reset();
}

void TMainFormLogic::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        // Reports exceptions derived from std::exception; other types pass through to the caller.
        port_.ShowError(error.what());
    }
}

void TMainFormLogic::FormActivate() {
    Guarded([this] { port_.HideTaskbarButton(); });
}

void TMainFormLogic::FormClick() {
    if (controller_) {
        Guarded([this] { controller_->ShowCountdown(); });
    }
}

void TMainFormLogic::spnTimeChange() {
    // The design's own value arrives before the countdown exists.
    if (controller_) {
        Guarded([this] { controller_->IntervalChanged(); });
    }
}

void TMainFormLogic::btnRunClick() {
    Guarded([this] { controller_->ExecuteNow(); });
}

void TMainFormLogic::btnStartClick() {
    Guarded([this] { controller_->Start(); });
}

void TMainFormLogic::btnStopClick() {
    Guarded([this] { controller_->Stop(); });
}

void TMainFormLogic::btnResetClick() {
    Guarded([this] { controller_->Reset(); });
}

void TMainFormLogic::btnAutoRunClick() {
    Guarded([this] { port_.AutoStartSelf(); });
}

void TMainFormLogic::btnAboutClick() {
    // Guarded apart from the home page, so a failure to show the box does not keep the page from
    // opening.
    Guarded([this] { port_.ShowInfo(AboutText()); });
    // There is no way to decline the home page.
    btnHomeClick();
}

void TMainFormLogic::btnHomeClick() {
    Guarded([this] { services_.OpenTarget(homePage_); });
}

void TMainFormLogic::TrayIconClick() {
    Guarded([this] {
        // The port's answer decides the direction at each click, so the toggle stays right when
        // something else has hidden or shown the window.
        if (port_.WindowShown()) {
            view_.MinimizeApplication();
            port_.HideMainWindow();
        } else {
            view_.ShowMainWindow();
        }
    });
}

void TMainFormLogic::TrayIconDblClick() {
    btnRunClick();
}

TFormHandler ClickHandler(ControlId id) {
    switch (id) {
        case ControlId::btnRun:
            return &TMainFormLogic::btnRunClick;
        case ControlId::btnStart:
            return &TMainFormLogic::btnStartClick;
        case ControlId::btnStop:
            return &TMainFormLogic::btnStopClick;
        case ControlId::btnReset:
            return &TMainFormLogic::btnResetClick;
        case ControlId::btnAutoRun:
            return &TMainFormLogic::btnAutoRunClick;
        case ControlId::btnAbout:
            return &TMainFormLogic::btnAboutClick;
        case ControlId::btnHome:
            return &TMainFormLogic::btnHomeClick;
        // Controls without a handler here, btnBrowse among them, give null, so a caller has to
        // test the result before using it.
        default:
            return nullptr;
    }
}

std::string BrowseInitialFolder(const std::string& target, const std::string& programFolder,
                                const std::string& separators,
                                const std::function<bool(const std::string&)>& folderExists) {
    if (target.empty()) {
        return programFolder;
    }
    // separators is a set of characters, and the last match of any of them counts. With a
    // backslash in the set, C:\Media\alarm.wav gives C:\Media\, while a bare alarm.wav gives an
    // empty result.
    const std::size_t separator = target.find_last_of(separators);
    if (separator == std::string::npos) {
        return {};
    }
    std::string folder = target.substr(0, separator + 1);
    // An empty folderExists skips the check, and the folder is then returned whether or not it
    // exists.
    if (folderExists && !folderExists(folder)) {
        return {};
    }
    return folder;
}

}  // namespace zephrant::form
