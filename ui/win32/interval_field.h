#pragma once

// The interval field spnTime: a plain edit with up and down buttons beside it,
// under the field's shared rules (ui/form/interval_field.h). Pasted text stays
// as typed; a typed character the rules refuse gets a beep; the buttons and
// the arrow keys step through the clamp, and leaving the field for another
// control of the same window clamps. The edit's own EN_CHANGE reports every
// change of the text to the parent.

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <string>

#include "engine/countdown.h"
#include "ui/win32/form_layout.h"
#include "ui/win32/win_handles.h"

namespace zephrant::win32 {

class TIntervalField {
  public:
    // Creates the edit (id kIdInterval) and the buttons (kIdIntervalSpin) as
    // children of parent; beep is the refusal sound.
    TIntervalField(HWND parent, const Bounds& field, int dpi, std::function<void()> beep);
    ~TIntervalField();
    TIntervalField(const TIntervalField&) = delete;
    TIntervalField& operator=(const TIntervalField&) = delete;

    HWND Edit() const { return edit_; }
    HWND Spin() const { return spin_; }

    std::string Text() const;
    // Clamps into the range and shows the value; only a different text is a
    // change.
    void SetValue(std::int64_t value);
    // One step up (+1) or down (-1) from the value, through the clamp.
    void Step(int direction);
    // What leaving the field shows: the value clamped when it lies out of
    // range; a text that is not an integer stays as typed.
    void ClampValue();

    // UDN_DELTAPOS from the buttons, forwarded by the parent. Returns the
    // notification's result: the buttons keep no position of their own.
    LRESULT SpinNotified(const NMUPDOWN& change);

    void SetColour(TColor colour);
    TColor Colour() const { return colour_; }
    // Answers the parent's WM_CTLCOLOREDIT for the edit: the field's colour,
    // with dark text on it.
    HBRUSH PaintBackground(HDC dc) const;

    void Move(const Bounds& field, int dpi);
    void SetFont(HFONT font);
    // The field's width, buttons included, at which its widest value shows
    // whole in the edit's font and margins.
    int WidthForWidest(int dpi) const;

  private:
    static LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK SpinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT EditMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT SpinMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void StopRepeat();
    // +1 while the cursor is over the up button, -1 over the down button, 0
    // elsewhere.
    int DirectionUnderCursor() const;

    HWND parent_;
    HWND edit_ = nullptr;
    HWND spin_ = nullptr;
    WNDPROC editProc_ = nullptr;
    WNDPROC spinProc_ = nullptr;
    std::function<void()> beep_;
    TColor colour_ = kIntervalStoppedColour;
    UniqueBrush brush_;
    // A button held with the mouse, and the auto-repeat that runs for it.
    bool pressed_ = false;
    bool repeating_ = false;
    int repeatDirection_ = 0;
};

}  // namespace zephrant::win32
