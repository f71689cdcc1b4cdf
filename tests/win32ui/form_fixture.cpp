/*
 * Drives the real window from the test's own thread: PumpUntil empties the message queue, checks a
 * condition and repeats, and Pump, PressKey and ShowForm build on it. When a form is given, each
 * message goes through its keyboard handling before normal dispatch. FormTest creates the
 * application before the form that takes it, and TearDown destroys them in the opposite order.
 */
#include "tests/win32ui/form_fixture.h"

#include <windows.h>

#include <algorithm>

namespace zephrant::testing {

namespace {

void DeliverOne(MSG& message, win32::TMainForm* form) {
    if (form == nullptr || !form->PreTranslateMessage(message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace

bool PumpUntil(const std::function<bool()>& done, win32::TMainForm* form,
               std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // Keep it for the test to see.
                PostQuitMessage(static_cast<int>(message.wParam));
                // Returning at once matters: another turn of the loop would read the WM_QUIT just
                // posted again, and so on without end.
                return done();
            }
            DeliverOne(message, form);
        }
        if (done()) {
            return true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) {
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
        // Sleeps 20 ms at most, because the condition may come true without a message arriving to
        // wake the wait.
        MsgWaitForMultipleObjects(0, nullptr, FALSE,
                                  static_cast<DWORD>(std::min<long long>(left.count(), 20)),
                                  QS_ALLINPUT);
    }
}

void Pump(std::chrono::milliseconds duration, win32::TMainForm* form) {
    PumpUntil([] { return false; }, form, duration);
}

void PressKey(win32::TMainForm& form, WPARAM key) {
    MSG message{};
    message.hwnd = GetFocus();
    message.message = WM_KEYDOWN;
    message.wParam = key;
    message.lParam =
        static_cast<LPARAM>(MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC) << 16) | 1;
    DeliverOne(message, &form);
    // TranslateMessage only posts the WM_CHAR, so the queue must run before the caller can look at
    // the text.
    Pump(std::chrono::milliseconds(30), &form);
}

void FormTest::CreateForm(const std::string& settings) {
    if (!settings.empty()) {
        WriteFile(PathOfText(SettingsPath()), settings);
    }
    application_ = std::make_unique<win32::TApplication>();
    form_ = std::make_unique<win32::TMainForm>(*application_, services_, desktop_, SettingsPath());
}

void FormTest::TearDown() {
    form_.reset();
    application_.reset();
    // Nothing of this test may reach the next one.
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

void FormTest::ShowForm() {
    form_->ShowAtStartup(SW_SHOWNORMAL);
    // The result is ignored: where windows are not activated, this costs two seconds and the test
    // goes on.
    PumpUntil([this] { return GetActiveWindow() == form_->Handle(); }, form_.get(),
              std::chrono::seconds(2));
    Pump(std::chrono::milliseconds(50), form_.get());
}

std::vector<std::string> FormTest::LogOf(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& entry : log_) {
        if (entry.rfind(prefix, 0) == 0) {
            found.push_back(entry);
        }
    }
    return found;
}

}  // namespace zephrant::testing
