/*
 * Turns Windows timer messages into calls on a TSimpleTimerHandler. The host's constructor creates
 * a message-only window and hands it the object's pointer; WindowProc stores that pointer and
 * later uses it to pass a WM_TIMER's id to TimerMessage. Ticks arrive only while the creating
 * thread dispatches messages. The dispatcher is held by reference, so it must outlive the host.
 */
#include "ui/win32/timer_host.h"

#include <windows.h>

#include "engine/my_simple_timer.h"
#include "engine/timer_host.h"

namespace zephrant {

namespace {

class MessageWindowTimerHost final : public ITimerHost {
  public:
    explicit MessageWindowTimerHost(TSimpleTimerHandler& dispatcher) : dispatcher_(dispatcher) {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &WindowProc;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = win32::kTimerWindowClass;
        // Remembered so that the destructor unregisters the class only if this object registered
        // it.
        registered_ = RegisterClassExW(&windowClass) != 0;
        window_ = CreateWindowExW(0, win32::kTimerWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, instance, this);
    }
    MessageWindowTimerHost(const MessageWindowTimerHost&) = delete;
    MessageWindowTimerHost& operator=(const MessageWindowTimerHost&) = delete;

    ~MessageWindowTimerHost() override {
        // Destroying the window also ends every timer still set on it.
        if (window_ != nullptr) {
            DestroyWindow(window_);
        }
        // This has to follow DestroyWindow, because a class cannot be unregistered while a window
        // of it exists.
        if (registered_) {
            UnregisterClassW(win32::kTimerWindowClass, GetModuleHandleW(nullptr));
        }
    }

    // Setting an id that is already running replaces that timer and restarts its interval.
    bool SetTimer(TimerId id, int intervalMs) override {
        // Without the window SetTimer would make a thread timer of its own id.
        return window_ != nullptr &&
               ::SetTimer(window_, id, static_cast<UINT>(intervalMs), nullptr) != 0;
    }

    bool KillTimer(TimerId id) override {
        return window_ != nullptr && ::KillTimer(window_, id) != 0;
    }

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            // lpCreateParams is the last argument of CreateWindowExW, here the host. Messages that
            // come before this one find a null pointer and get default handling.
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        } else if (message == WM_TIMER) {
            auto* host =
                reinterpret_cast<MessageWindowTimerHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            if (host != nullptr) {
                host->dispatcher_.TimerMessage(static_cast<TimerId>(wParam));
                return 0;
            }
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    TSimpleTimerHandler& dispatcher_;
    bool registered_ = false;
    HWND window_ = nullptr;
};

}  // namespace

// A host is returned even when its window could not be created; its SetTimer and KillTimer then
// return false.
std::unique_ptr<ITimerHost> CreateTimerHost(TSimpleTimerHandler& dispatcher) {
    return std::make_unique<MessageWindowTimerHost>(dispatcher);
}

}  // namespace zephrant
