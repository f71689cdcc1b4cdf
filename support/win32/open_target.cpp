// Opening targets and sounding tones through the system.

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdint>
#include <stdexcept>

#include "support/platform.h"
#include "support/win32/wide_text.h"

namespace zephrant {

// The program sets no variables of its own here.
bool OpenTarget(const std::string& path, const std::vector<std::string>&) {
    // The default action of the shell: no owner, verb, parameters or folder.
    const HINSTANCE result = ShellExecuteW(nullptr, nullptr, win32::Widen(path).c_str(), nullptr,
                                           nullptr, SW_SHOWNORMAL);
    // The result is an error code dressed as a handle; above 32 means success.
    return reinterpret_cast<std::uintptr_t>(result) > 32;
}

void BeepTone(int frequency, int durationMs) {
    if (frequency < 0 || durationMs < 0) {
        throw std::out_of_range("BeepTone: frequency and duration must not be negative");
    }
    Beep(static_cast<DWORD>(frequency), static_cast<DWORD>(durationMs));
}

// Beep needs no connection to keep between tones.
struct TonePlayer::Connection {};

TonePlayer::TonePlayer() = default;
TonePlayer::~TonePlayer() = default;

void TonePlayer::Play(int frequency, int durationMs) {
    BeepTone(frequency, durationMs);
}

void TonePlayer::Finish() {}

}  // namespace zephrant
