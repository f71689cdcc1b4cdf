// The ticker over the real message-only window and SetTimer.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "engine/my_simple_timer.h"
#include "ui/win32/timer_host.h"

namespace zephrant {
namespace {

// This process's host window (other test processes may run beside it).
HWND HostWindow() {
    HWND window = nullptr;
    // The search resumes after the window found last, so windows of the same class in other
    // processes are stepped over until one of ours turns up or the list ends.
    while ((window = FindWindowExW(HWND_MESSAGE, window, win32::kTimerWindowClass, nullptr))) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId()) {
            return window;
        }
    }
    return nullptr;
}

// Runs this thread's message loop until done() or a deadline well beyond any
// interval used here.
bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        MSG message;
        // PeekMessageW returns at once on an empty queue, where GetMessageW would block and the
        // deadline would never be looked at.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Sleeps until input arrives or 10 ms pass, so done() is asked again soon even when no
        // message comes.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

// The timers are never started: constructing the first makes the window, the second shares it, and
// it goes with the last. The opening check needs a process with no other timer alive.
TEST(TimerHost, TheWindowLivesFromTheFirstTimerToTheLast) {
    ASSERT_EQ(HostWindow(), nullptr);
    {
        TMySimpleTimer first(1000, {});
        const HWND window = HostWindow();
        ASSERT_NE(window, nullptr);  // found among the message-only windows
        {
            TMySimpleTimer second(1000, {});
            EXPECT_EQ(HostWindow(), window);
        }
        EXPECT_EQ(HostWindow(), window);
    }
    EXPECT_EQ(HostWindow(), nullptr);

    // A timer made after the window has gone must bring one back.
    TMySimpleTimer again(1000, {});
    EXPECT_NE(HostWindow(), nullptr);
}

TEST(TimerHost, TicksReachTheirOwnTimers) {
    // Declared before the timers, so that the references their handlers capture outlive them.
    int fastTicks = 0;
    int slowTicks = 0;
    TMySimpleTimer* fastSender = nullptr;
    TMySimpleTimer* slowSender = nullptr;
    TMySimpleTimer fast(20, [&](TMySimpleTimer& sender) {
        ++fastTicks;
        fastSender = &sender;
    });
    TMySimpleTimer slow(60, [&](TMySimpleTimer& sender) {
        ++slowTicks;
        slowSender = &sender;
    });
    ASSERT_TRUE(fast.Start());
    ASSERT_TRUE(slow.Start());

    // Only lower bounds are checked, as WM_TIMER messages come late and merge under load. At the
    // nominal intervals this takes about 120 ms: four ticks of 20 and two of 60.
    EXPECT_TRUE(PumpUntil([&] { return fastTicks >= 4 && slowTicks >= 2; }));
    EXPECT_EQ(fastSender, &fast);
    EXPECT_EQ(slowSender, &slow);
}

TEST(TimerHost, ThePlatformTimerIdIsTheTimersAddress) {
    TMySimpleTimer timer(1000, {});
    ASSERT_TRUE(timer.Start());
    const HWND window = HostWindow();
    // KillTimer succeeds only for an id that is set on that window, so the first call proves the
    // id and the second shows that the timer is gone.
    EXPECT_TRUE(KillTimer(window, reinterpret_cast<UINT_PTR>(&timer)));
    EXPECT_FALSE(KillTimer(window, reinterpret_cast<UINT_PTR>(&timer)));
}

TEST(TimerHost, ATimerMessageIsRoutedByItsParameter) {
    int ticks = 0;
    TMySimpleTimer timer(1000, [&](TMySimpleTimer&) { ++ticks; });
    // Not started: the message alone reaches the timer, Enabled or not.
    SendMessageW(HostWindow(), WM_TIMER, reinterpret_cast<WPARAM>(&timer), 0);
    // SendMessageW to a window of the same thread runs its procedure before returning, so the tick
    // is already counted without a message loop.
    EXPECT_EQ(ticks, 1);
}

TEST(TimerHost, OtherMessagesGetTheDefaultHandling) {
    TMySimpleTimer timer(1000, {});
    const HWND window = HostWindow();
    // The default procedure is what stores a window's text, so reading it back shows that the
    // message was passed on.
    SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"probe"));
    wchar_t text[16] = {};
    GetWindowTextW(window, text, 16);
    EXPECT_EQ(std::wstring(text), L"probe");
}

TEST(TimerHost, AStoppedTimerCanStartAgain) {
    int ticks = 0;
    TMySimpleTimer timer(20, [&](TMySimpleTimer&) { ++ticks; });
    ASSERT_TRUE(timer.Start());
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 1; }));
    EXPECT_TRUE(timer.Stop(true));
    EXPECT_FALSE(timer.Stop(true));  // nothing left to kill

    // Cleared so that ticks from the first run cannot satisfy the second wait.
    ticks = 0;
    ASSERT_TRUE(timer.Start());
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 2; }));
}

}  // namespace
}  // namespace zephrant
