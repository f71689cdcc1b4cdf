#pragma once

// The ticker's host on Windows: one message-only window that owns the
// platform timers of every TMySimpleTimer and hands each WM_TIMER to the
// dispatcher. Linking timer_host_win32 supplies CreateTimerHost.

namespace zephrant::win32 {

// Window class of the host's message-only window.
inline constexpr const wchar_t* kTimerWindowClass = L"ZephrantTimerWindow";

}  // namespace zephrant::win32
