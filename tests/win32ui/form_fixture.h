#pragma once

// Fakes and a fixture for driving the Windows main window under Wine: a fake
// desktop that records what the window asks of it in the log it shares with
// the fake services, a settings file in a scratch folder, and a message pump.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/fakes/fake_countdown_services.h"
#include "tests/support/temp_folder.h"
#include "ui/win32/application.h"
#include "ui/win32/desktop.h"
#include "ui/win32/main_form.h"

namespace zephrant::testing {

class FakeDesktop final : public win32::IDesktop {
  public:
    explicit FakeDesktop(Log& log) : log_(log) {}
    void RefuseKey() override { ++refusedKeys; }
    void ShowInfo(HWND, const std::string& text) override {
        log_.push_back("info " + text);
        if (whileInfoShows) {
            whileInfoShows();  // what happens while the modal box is up
        }
    }
    void ShowError(HWND, const std::string& message) override {
        log_.push_back("error " + message);
    }
    void AutoStartSelf() override {
        log_.push_back("autostart");
        if (autoStart) {
            autoStart();
        }
    }
    bool Browse(HWND, win32::TOpenDialog& dialog) override {
        log_.push_back("browse in " + dialog.InitialDir);
        return browse && browse(dialog);
    }

    int refusedKeys = 0;
    std::function<void()> autoStart;
    std::function<void()> whileInfoShows;
    std::function<bool(win32::TOpenDialog&)> browse;

  private:
    Log& log_;
};

// Delivers the window's messages for the given time, as the message loop
// would (through the form's keyboard handling when a form is given).
void Pump(std::chrono::milliseconds duration, win32::TMainForm* form = nullptr);
// Pumps until done() holds or the deadline passes; returns done().
bool PumpUntil(const std::function<bool()>& done, win32::TMainForm* form = nullptr,
               std::chrono::milliseconds deadline = std::chrono::seconds(5));

// A key press of the message loop: WM_KEYDOWN to the focused window, through
// the form's keyboard handling, and the characters it makes.
void PressKey(win32::TMainForm& form, WPARAM key);

// The main window over fakes, with its settings file in a scratch folder.
class FormTest : public ::testing::Test {
  protected:
    // Writes the settings file (when content is not empty) and creates the
    // window; FormCreate runs inside.
    void CreateForm(const std::string& settings = "[Timer]\r\nEnabled=0\r\n");
    void TearDown() override;
    // Shows the window as a normal start does and lets it settle.
    void ShowForm();

    win32::TMainForm& Form() { return *form_; }
    HWND Control(win32::ControlId id) { return form_->Control(id); }
    std::string SettingsPath() const { return folder_.File("settings.ini"); }
    // Entries of the log that start with prefix.
    std::vector<std::string> LogOf(const std::string& prefix) const;

    TempFolder folder_;
    Log log_;
    FakeCountdownServices services_{log_};
    FakeDesktop desktop_{log_};
    std::unique_ptr<win32::TApplication> application_;
    std::unique_ptr<win32::TMainForm> form_;
};

}  // namespace zephrant::testing
