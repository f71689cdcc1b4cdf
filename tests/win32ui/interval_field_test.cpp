// The interval field's rules, driven by the messages the system sends it.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "tests/win32ui/form_fixture.h"

namespace zephrant::testing {
namespace {

// Every test starts with 60 in the field, the window shown and the focus in the edit. The settings
// leave out the Enabled=0 that CreateForm writes by default, and the countdown is running from the
// start, as ColourFollowsTheTicker checks.
class IntervalField : public FormTest {
  protected:
    void SetUp() override {
        CreateForm("[User]\r\nspnTime=60\r\n");
        ShowForm();
        SetFocus(Edit());
    }

    HWND Edit() { return Form().IntervalField().Edit(); }
    std::string Text() { return Form().IntervalField().Text(); }
    void SetText(const char* text) { SetWindowTextA(Edit(), text); }
    // Goes straight to the edit and skips the form's keyboard handling, which PressKey goes
    // through.
    void Type(wchar_t character) { SendMessageW(Edit(), WM_CHAR, character, 1); }
    // Sends the notification an up-down control gives its parent before it moves. The position is
    // 50 whatever the text says, so a right result can only come from the text. The returned value
    // is the parent's answer, where nonzero forbids the move.
    LRESULT Spin(int delta) {
        NMUPDOWN change{};
        change.hdr.hwndFrom = Form().IntervalField().Spin();
        change.hdr.idFrom = win32::kIdIntervalSpin;
        change.hdr.code = UDN_DELTAPOS;
        change.iPos = 50;
        change.iDelta = delta;
        return SendMessageW(Form().Handle(), WM_NOTIFY, win32::kIdIntervalSpin,
                            reinterpret_cast<LPARAM>(&change));
    }
    // The accepted separator depends on the user's locale, so tests ask for it instead of assuming
    // a point.
    static wchar_t DecimalSeparator() {
        std::array<wchar_t, 8> separator{};
        GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator.data(), 8);
        return separator[0];
    }
};

TEST_F(IntervalField, RefusesTypedCharactersOtherThanDigitsSignsAndSeparatorWithABeep) {
    SetText("");
    const wchar_t separator = DecimalSeparator();
    for (const wchar_t typed : {L'1', L'+', L'-', separator, L'9'}) {
        Type(typed);
    }
    EXPECT_EQ(desktop_.refusedKeys, 0);
    EXPECT_EQ(Form().IntervalField().Text(),
              "1+-" + std::string(1, static_cast<char>(separator)) + "9");

    // Whichever of point and comma is not the locale's separator must be refused.
    const wchar_t refused[] = {L'a', L' ', L'x', L'$', separator == L'.' ? L',' : L'.', L'\x00e9'};
    for (const wchar_t typed : refused) {
        Type(typed);
    }
    EXPECT_EQ(desktop_.refusedKeys, static_cast<int>(std::size(refused)));
    EXPECT_EQ(Text().size(), 5u);
}

TEST_F(IntervalField, ControlKeysPassAndBackspaceStillEdits) {
    SetText("123");
    // Puts the caret behind the 3, the character the backspace is to delete.
    SendMessageW(Edit(), EM_SETSEL, 3, 3);
    Type(L'\b');
    EXPECT_EQ(Text(), "12");
    EXPECT_EQ(desktop_.refusedKeys, 0);
}

TEST_F(IntervalField, PastedTextStaysAsTypedAndReadsAsTheMinimum) {
    ASSERT_TRUE(OpenClipboard(Form().Handle()));
    EmptyClipboard();
    const wchar_t pasted[] = L"abc 12";
    // The clipboard needs movable memory, and CF_UNICODETEXT needs the terminating null, which
    // sizeof counts.
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof pasted);
    std::memcpy(GlobalLock(memory), pasted, sizeof pasted);
    GlobalUnlock(memory);
    // Once this succeeds the system owns the memory, so the test must not free it.
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();

    // Selects the whole text so that the paste replaces the 60.
    SendMessageW(Edit(), EM_SETSEL, 0, -1);
    SendMessageW(Edit(), WM_PASTE, 0, 0);
    EXPECT_EQ(Text(), "abc 12");
    EXPECT_EQ(desktop_.refusedKeys, 0);
    EXPECT_EQ(IntervalFromText(Form().IntervalText()), 3);
}

TEST_F(IntervalField, ButtonsStepByTenThroughTheClamp) {
    struct Case {
        const char* before;
        int delta;
        const char* after;
    };
    // The step is added before the limits apply: 12 - 10 = 2 is raised to 3, and -100 + 10 = -90
    // also ends at 3, not at 13. Text that is no integer becomes 3 first, so abc gives 3 + 10 =
    // 13.
    const Case cases[] = {
        {"60", 1, "70"},
        {"60", -1, "50"},
        {"12", -1, "3"},
        {"9999995", 1, "10000000"},
        {"10000000", 1, "10000000"},
        {"abc", 1, "13"},  // not an integer: reads as 3
        {"-100", 1, "3"},
        {"2147483647", 1, "10000000"},  // no wrap-around
        {"60", 5, "70"},                // an accelerated step is still one step
    };
    for (const Case& c : cases) {
        SetText(c.before);
        EXPECT_NE(Spin(c.delta), 0) << "the buttons keep no position of their own";
        EXPECT_EQ(Text(), c.after) << c.before << " by " << c.delta;
    }
}

TEST_F(IntervalField, ArrowKeysStep) {
    SetText("100");
    PressKey(Form(), VK_UP);
    EXPECT_EQ(Text(), "110");
    PressKey(Form(), VK_DOWN);
    PressKey(Form(), VK_DOWN);
    EXPECT_EQ(Text(), "90");
}

TEST_F(IntervalField, AStepThatChangesTheTextBeginsANewCountdown) {
    SetText("10000000");
    // Any nonzero count would do; it shows whether a step set the countdown back to 0.
    ElapsedSeconds = 7;
    Spin(1);  // already at the maximum: the text stays
    EXPECT_EQ(ElapsedSeconds, 7);
    Spin(-1);
    EXPECT_EQ(ElapsedSeconds, 0);
}

TEST_F(IntervalField, LeavingForAnotherControlShowsTheIntervalTheCountdownUses) {
    struct Case {
        const char* typed;
        const char* after;
    };
    // 0x10 stays as typed because it counts as an integer within the limits, while abc does not.
    const Case cases[] = {
        {"1", "3"},   {"-5", "3"},      {"20000000", "10000000"},
        {"abc", "3"}, {"0x10", "0x10"}, {"45", "45"},
    };
    for (const Case& c : cases) {
        SetFocus(Edit());
        SetText(c.typed);
        // SetFocus delivers the focus messages before it returns, so the text can be checked
        // without pumping.
        SetFocus(Control(win32::kIdStart));
        EXPECT_EQ(Text(), c.after) << c.typed;
    }
}

TEST_F(IntervalField, AMistypedIntervalShowsAsTheThreeSecondsItRunsFrom) {
    // Replaces the whole text through WM_CHAR, so the characters pass the field's filter. A point
    // is sent as the locale's separator, since a plain point could be refused.
    const auto type = [this](const wchar_t* text) {
        SetFocus(Edit());
        SendMessageW(Edit(), EM_SETSEL, 0, -1);
        for (const wchar_t* c = text; *c != L'\0'; ++c) {
            Type(*c == L'.' ? DecimalSeparator() : *c);
        }
        // A failed ASSERT leaves only this lambda, not the test around it.
        ASSERT_NE(Text(), "60");
    };
    // Moving the focus on.
    type(L"90.5");
    SetFocus(Control(win32::kIdTarget));
    EXPECT_EQ(Text(), "3");

    // Start with the focus still in the field.
    Form().Logic().btnStopClick();
    // Digits and a minus sign all pass the filter, yet together they make no integer.
    type(L"12-9");
    ASSERT_EQ(Text(), "12-9");
    // Sending the command directly leaves the focus in the field, so the correction to 3 must come
    // from Start itself and not from leaving the edit.
    SendMessageW(Form().Handle(), WM_COMMAND, MAKEWPARAM(win32::kIdStart, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Control(win32::kIdStart)));
    EXPECT_EQ(GetFocus(), Edit());
    EXPECT_EQ(Text(), "3");
    EXPECT_EQ(Form().StatusText(), "Countdown in: 0d:0h:0m:3s");
    // With two of the three seconds gone, one tick must complete the interval and open the target
    // once.
    ElapsedSeconds = 2;
    Form().Controller().TimerTick();
    EXPECT_EQ(LogOf("open").size(), 1u);
}

TEST_F(IntervalField, AClampIsAChangeOfTheInterval) {
    SetText("1");
    ElapsedSeconds = 2;
    SetFocus(Control(win32::kIdTarget));
    EXPECT_EQ(Text(), "3");
    EXPECT_EQ(ElapsedSeconds, 0);
}

TEST_F(IntervalField, LeavingTheWindowOrGoingToTheTrayDoesNotClamp) {
    SetText("1");
    // No window gets the focus here, unlike in the tests that move it to another control.
    SetFocus(nullptr);
    EXPECT_EQ(Text(), "1");
    SetFocus(Edit());
    Form().MinimizeApplication();
    EXPECT_FALSE(IsWindowVisible(Form().Handle()));
    EXPECT_EQ(Text(), "1");
}

TEST_F(IntervalField, EnterBeepsAndDoesNotExecute) {
    SetText("60");
    ASSERT_EQ(GetFocus(), Edit());
    // Enter would normally press the default button, which is Execute now.
    PressKey(Form(), VK_RETURN);
    EXPECT_EQ(desktop_.refusedKeys, 1);
    EXPECT_TRUE(LogOf("open").empty());
    EXPECT_EQ(Text(), "60");
    EXPECT_TRUE(IsWindowVisible(Form().Handle()));
}

TEST_F(IntervalField, ColourFollowsTheTicker) {
    EXPECT_EQ(Form().IntervalField().Colour(), kIntervalRunningColour);
    Form().Logic().btnStopClick();
    EXPECT_EQ(Form().IntervalField().Colour(), kIntervalStoppedColour);
    Form().Logic().btnStartClick();
    EXPECT_EQ(Form().IntervalField().Colour(), kIntervalRunningColour);
    const HDC dc = GetDC(Edit());
    const auto brush = reinterpret_cast<HBRUSH>(SendMessageW(Form().Handle(), WM_CTLCOLOREDIT,
                                                             reinterpret_cast<WPARAM>(dc),
                                                             reinterpret_cast<LPARAM>(Edit())));
    // The background colour fills the cells behind the characters and the returned brush fills the
    // rest of the edit, so both must agree.
    EXPECT_EQ(GetBkColor(dc), static_cast<COLORREF>(kIntervalRunningColour));
    LOGBRUSH painted{};
    GetObjectW(brush, sizeof painted, &painted);
    EXPECT_EQ(painted.lbColor, static_cast<COLORREF>(kIntervalRunningColour));
    const HWND target = Control(win32::kIdTarget);
    // Uses the same device context again, so the handler has to replace the colour set for the
    // interval field.
    SendMessageW(Form().Handle(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                 reinterpret_cast<LPARAM>(target));
    EXPECT_EQ(GetBkColor(dc), static_cast<COLORREF>(kTargetFieldColour));
    ReleaseDC(Edit(), dc);
}

}  // namespace
}  // namespace zephrant::testing
