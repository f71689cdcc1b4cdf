#include "ui/win32/main_form.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

#include "support/messages.h"
#include "support/platform.h"
#include "support/win32/wide_text.h"
#include "ui/win32/browse_glyph.h"
#include "ui/win32/dpi.h"
#include "ui/win32/resources/resource_ids.h"

namespace zephrant::win32 {

namespace {

constexpr const wchar_t* kFormClass = L"ZephrantMainForm";
// The same style goes to CreateWindowExW and to OuterSizeForClient; if the two differed, the
// client area would miss its designed size. WS_CLIPCHILDREN keeps background painting off the
// controls.
constexpr DWORD kFormStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT;
// Posted to the window after it shows, to bring it to the foreground once the
// show has finished.
constexpr UINT kBringToFront = WM_APP + 10;
constexpr int kBrowseIconSize = 16;
constexpr int kLabelHeight = 13;
// Between a caption and the control after it in its row, at 96 dpi.
constexpr int kCaptionGap = 3;
// Between a check box's box and its text, at 96 dpi.
constexpr int kCheckBoxTextGap = 4;
// The interval field's row, right of its label.
constexpr std::array kIntervalRow{kIdInterval, kIdStart, kIdStop, kIdReset};

// One row per control to create. Bounds are left out because Layout supplies them, and a null hint
// means the control gets no tooltip.
struct ControlText {
    ControlId id;
    const wchar_t* className;
    DWORD style;
    const char* text;
    const char* hint;
};

// Labels answer their own clicks (SS_NOTIFY), so that a click on a caption
// is not taken for a click on the window's background.
constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_NOTIFY;
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// The auto style makes the button toggle its own mark on a click, so no handler is needed; RunOnce
// and MakeNoise read the state when asked.
constexpr DWORD kCheckBox = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;

// Everything but the interval field and the target's label, in tab order.
constexpr std::array kControls{
    ControlText{kIdIntervalLabel, WC_STATICW, kLabel, "Interval (seconds):", nullptr},
    ControlText{kIdRun, WC_BUTTONW, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                "Execute now", "Start the specified application now"},
    ControlText{kIdTarget, WC_EDITW, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, "",
                "You can input anything: exe, mp3, wav, bat, txt, url"},
    ControlText{kIdAutoRun, WC_BUTTONW, kButton, "Auto run",
                "Start this program at Windows start-up"},
    ControlText{kIdAbout, WC_BUTTONW, kButton, "About", "About this program"},
    ControlText{
        kIdStatusBar, STATUSCLASSNAMEW,
        WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER,
        "", nullptr},
    // The icon shows; the text is the name a screen reader speaks.
    ControlText{kIdBrowse, WC_BUTTONW, kButton | BS_ICON, "Browse", "Browse for a file"},
    ControlText{kIdRunOnce, WC_BUTTONW, kCheckBox, "once and", nullptr},
    ControlText{kIdStart, WC_BUTTONW, kButton, "Start", nullptr},
    ControlText{kIdStop, WC_BUTTONW, kButton, "Stop", nullptr},
    ControlText{kIdReset, WC_BUTTONW, kButton, "Reset", nullptr},
    ControlText{kIdMakeNoise, WC_BUTTONW, kCheckBox, "make noise", nullptr},
    ControlText{kIdHome, WC_BUTTONW, kButton, "Home", nullptr},
};

constexpr const char* kIntervalHint =
    "Time interval (in seconds) to start the specified application. If this box is green, "
    "then the timer is running, if it is dark, then the timer is stopped.";

// For a child window the menu argument of CreateWindowExW carries the control id, hence the cast
// of a number to a handle.
HMENU AsMenuId(int id) {
    return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
}

// The buffer has one character more than the reported length for the terminator. The reported
// length can exceed the real one, so the string is cut to what was actually copied, and to empty
// on failure.
std::wstring WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return text;
}

void MoveTo(HWND window, const Bounds& bounds) {
    SetWindowPos(window, nullptr, bounds.left, bounds.top, bounds.width, bounds.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Check boxes share the Button class with push buttons, so the class name alone is not enough; the
// type bits of the style tell them apart. Enter uses this to choose between the focused button and
// the default one.
bool IsPushButton(HWND window) {
    std::array<wchar_t, 16> className{};
    if (GetClassNameW(window, className.data(), static_cast<int>(className.size())) == 0 ||
        lstrcmpiW(className.data(), WC_BUTTONW) != 0) {
        return false;
    }
    const LONG_PTR type = GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// GetKeyState reports a held key in the high bit of a signed short, which makes the value
// negative.
bool ModifierHeld() {
    return GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
}

// Turns edges into position and size: a monitor spanning 1920 to 3840 and 0 to 1080 becomes {1920,
// 0, 1920, 1080}. Returning TRUE continues the enumeration.
BOOL CALLBACK AddScreen(HMONITOR, HDC, LPRECT area, LPARAM screens) {
    reinterpret_cast<std::vector<ScreenRect>*>(screens)->push_back(
        {area->left, area->top, area->right - area->left, area->bottom - area->top});
    return TRUE;
}

UniqueIcon LoadProgramIcon(int size) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // Loaded without LR_SHARED, so the caller owns the icon and UniqueIcon may destroy it. The
    // stock icon in the fallback is shared, which is why it is copied first.
    HANDLE icon = LoadImageW(instance, MAKEINTRESOURCEW(IDI_ZEPHRANT), IMAGE_ICON, size, size,
                             LR_DEFAULTCOLOR);
    if (icon == nullptr) {
        // A build without the resource (the tests) still gets an icon.
        icon = CopyIcon(LoadIconW(nullptr, MAKEINTRESOURCEW(32512)));
    }
    return UniqueIcon(static_cast<HICON>(icon));
}

}  // namespace

TMainForm::TMainForm(TApplication& application, ICountdownServices& services, IDesktop& desktop,
                     std::string settingsPath)
    : application_(application),
      services_(services),
      desktop_(desktop),
      settingsPath_(std::move(settingsPath)) {
    // The window comes first because FormCreate loads the settings into its controls.
    CreateWindowFromDesign();
    FormCreate();
}

TMainForm::~TMainForm() {
    Destroy();
}

// ---------------------------------------------------------------------------
// The design

void TMainForm::CreateWindowFromDesign() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    bigIcon_ = LoadProgramIcon(GetSystemMetrics(SM_CXICON));
    smallIcon_ = LoadProgramIcon(GetSystemMetrics(SM_CXSMICON));

    // WindowProc relies on DefDlgProcW for what it does not handle, so the class has to reserve
    // the dialog manager's bytes.
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &WindowProc;
    // The dialog manager's extra bytes: DefDlgProc gives the window Tab
    // navigation, the default button and the saved focus of a dialog.
    windowClass.cbWndExtra = DLGWINDOWEXTRA;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kFormClass;
    RegisterClassExW(&windowClass);  // already there for a second form of the process

    // The last argument, this, reaches WindowProc in WM_NCCREATE. Without WS_CHILD the
    // application's handle becomes the owner, not a parent. The size passed here is provisional,
    // since the dpi can be asked only of an existing window.
    window_ = CreateWindowExW(kFormExStyle, kFormClass, Widen(kDesignCaption).c_str(), kFormStyle,
                              kDesignLeft, kDesignTop, kDesignClientWidth, kDesignClientHeight,
                              application_.Handle(), nullptr, instance, this);
    if (window_ == nullptr) {
        throw std::runtime_error("Cannot create the main window");
    }
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.get()));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));

    dpi_ = WindowDpi(window_);
    // Resizes the frame so that the client area has the designed size at the real dpi: at 144 dpi,
    // 384 x 133 becomes 576 x 200.
    const SIZE outer =
        OuterSizeForClient(ScaleToDpi(kDesignClientWidth, dpi_),
                           ScaleToDpi(kDesignClientHeight, dpi_), kFormStyle, kFormExStyle, dpi_);
    SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    // The order matters: tooltips attach to existing controls, ApplyDpi sends fonts to them and
    // lays them out, and the tray uses the small icon loaded above.
    CreateControls();
    CreateToolTips();
    ApplyDpi(dpi_);
    CreateTray();
}

void TMainForm::CreateControls() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // Windows are created in table order, which becomes their z-order and so the Tab order. The
    // two pieces missing from the table, the interval field and the target's label, are slotted in
    // just before kIdRun and kIdTarget.
    for (const ControlText& control : kControls) {
        if (control.id == kIdRun) {
            // After its label: a screen reader names an edit by the caption
            // just before it.
            field_ = std::make_unique<TIntervalField>(window_, Bounds{}, dpi_,
                                                      [this] { desktop_.RefuseKey(); });
            // Both halves of the field are registered in controls_ as well, so that ApplyDpi
            // reaches them with the font.
            controls_[kIdInterval] = field_->Edit();
            controls_[kIdIntervalSpin] = field_->Spin();
            SetWindowTextW(field_->Edit(), std::to_wstring(kIntervalDefault).c_str());
        }
        if (control.id == kIdTarget) {
            // The labelled edit: its label comes just before it.
            targetLabel_ = CreateWindowExW(0, WC_STATICW, L"Run this file", kLabel, 0, 0, 0, 0,
                                           window_, AsMenuId(kIdTargetLabel), instance, nullptr);
            controls_[kIdTargetLabel] = targetLabel_;
        }
        const DWORD exStyle = control.id == kIdTarget ? WS_EX_CLIENTEDGE : 0;
        // Created with empty bounds; the Layout call at the end of ApplyDpi gives them their
        // places.
        controls_[control.id] =
            CreateWindowExW(exStyle, control.className, Widen(control.text).c_str(), control.style,
                            0, 0, 0, 0, window_, AsMenuId(control.id), instance, nullptr);
    }
    // One text across the whole status bar.
    int part = -1;
    SendMessageW(Control(kIdStatusBar), SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&part));
    // The brush is handed out at every WM_CTLCOLOREDIT of the target field, so the form keeps it
    // instead of making one per paint.
    targetBrush_.reset(CreateSolidBrush(static_cast<COLORREF>(kTargetFieldColour)));
    // DefDlgProcW handles this message and remembers kIdRun as the dialog's default button.
    SendMessageW(window_, DM_SETDEFID, kIdRun, 0);
    // The initial state; loading the settings comes later.
    SetMakeNoise(true);
}

void TMainForm::CreateToolTips() {
    toolTip_.reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                   WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                                   GetModuleHandleW(nullptr), nullptr));
    // With TTF_IDISHWND the tool is identified by its window handle, and TTF_SUBCLASS lets the
    // tooltip watch that control's mouse messages itself, so the message loop need not relay them.
    // The text member takes a writable pointer, hence the local wide copy.
    const auto add = [this](HWND control, const char* hint) {
        std::wstring text = Widen(hint);
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = window_;
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.lpszText = text.data();
        SendMessageW(toolTip_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    };
    // The edit and the buttons are separate windows, so the same hint is added to each.
    add(field_->Edit(), kIntervalHint);
    add(field_->Spin(), kIntervalHint);
    for (const ControlText& control : kControls) {
        if (control.hint != nullptr) {
            add(Control(control.id), control.hint);
        }
    }
}

void TMainForm::CreateTray() {
    popup_.reset(CreatePopupMenu());
    AppendMenuW(popup_.get(), MF_STRING, kMenuRun, L"Run");
    AppendMenuW(popup_.get(), MF_STRING, kMenuExit, L"Exit\tAlt+F4");
    // The tray gets the raw handle of the icon and of the menu below, both of which the form's own
    // members hold.
    tray_ = std::make_unique<TTrayIcon>(smallIcon_.get(), Widen(kTrayHint));
    tray_->SetPopupMenu(popup_.get());
    tray_->OnClick = [this] { Guarded([this] { TrayIconClick(); }); };
    tray_->OnDblClick = [this] { Guarded([this] { TrayIconDblClick(); }); };
    // Code 0 equals BN_CLICKED, so a menu choice passes the same test in Command as a button
    // press.
    tray_->OnMenuCommand = [this](int command) { Command(command, 0); };
}

// Used at creation and again when the window's dpi changes. dpi_ is set first because the font,
// the folder icon and Layout all depend on it.
void TMainForm::ApplyDpi(int dpi) {
    dpi_ = dpi;
    const LOGFONTW logFont = MessageFontAt(dpi_);
    UniqueFont font(CreateFontIndirectW(&logFont));
    for (const auto& [id, control] : controls_) {
        // FALSE suppresses a repaint per control; the InvalidateRect at the end redraws the window
        // once.
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
    }
    font_ = std::move(font);  // the old font outlives its last use above
    UniqueIcon browse = MakeFolderIcon(ScaleToDpi(kBrowseIconSize, dpi_));
    SendMessageW(Control(kIdBrowse), BM_SETIMAGE, IMAGE_ICON,
                 reinterpret_cast<LPARAM>(browse.get()));
    // BM_SETIMAGE leaves ownership of the icon with the caller. The button already has the new one
    // here, so replacing the old one cannot leave it with a destroyed handle.
    browseIcon_ = std::move(browse);
    // Has to follow the change of font_, since TextWidth measures captions with that font.
    Layout();
    InvalidateRect(window_, nullptr, TRUE);
}

// Places every control from the current client size, the dpi and the measured captions. It starts
// from the design each time rather than from present positions, so repeated resizing adds up no
// rounding errors.
void TMainForm::Layout() {
    RECT client{};
    GetClientRect(window_, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    const int gap = ScaleToDpi(kCaptionGap, dpi_);
    const int labelHeight = ScaleToDpi(kLabelHeight, dpi_);

    // Captions take the width of their text in the current font, without
    // wrapping, as the design's auto-sized labels do. The interval's label
    // keeps its right edge next to the field and grows to the left; when
    // even the window's edge leaves too little room, the rest of its row
    // moves right to make it.
    const HWND intervalLabel = Control(kIdIntervalLabel);
    const Bounds designedLabel = PlaceControl(DesignOf(kIdIntervalLabel), dpi_, width, height);
    const int labelText = TextWidth(intervalLabel);
    // At 96 dpi the designed label ends at 7 + 87 = 94. A caption 80 wide starts at 14 and still
    // ends at 94; one 100 wide is stopped at 0 and ends at 100.
    const int labelLeft = std::max(0, designedLabel.left + designedLabel.width - labelText);
    const int labelRight = labelLeft + labelText;
    const Bounds designedField = PlaceControl(DesignOf(kIdInterval), dpi_, width, height);
    // With the label ending at 94 the shift is 94 + 3 - 97 = 0; ending at 100 it is 6, and the
    // field, Start, Stop and Reset all move right by 6.
    const int rowShift = std::max(0, labelRight + gap - designedField.left);
    MoveTo(intervalLabel, {labelLeft, designedLabel.top, labelText, labelHeight});

    Bounds target{};
    for (const ControlDesign& design : FormDesign()) {
        Bounds bounds = PlaceControl(design, dpi_, width, height);
        if (std::ranges::find(kIntervalRow, design.id) != kIntervalRow.end()) {
            bounds.left += rowShift;
        }
        // The field consists of two windows and divides its bounds between them itself. The
        // interval label was placed above with its measured width, so the designed bounds must not
        // overwrite it.
        if (design.id == kIdInterval) {
            field_->Move(bounds, dpi_);
        } else if (design.id != kIdIntervalLabel) {
            MoveTo(Control(design.id), bounds);
        }
        if (design.id == kIdTarget) {
            // Kept for the target's label, which has no design entry and follows the field's
            // position.
            target = bounds;
        }
    }

    // The target's label, then the two options to the right of it: each
    // where the design has it, or after the caption before it when that one
    // needs the room.
    const Bounds targetLabel = PlaceTargetLabel(target, dpi_, TextWidth(targetLabel_), labelHeight);
    MoveTo(targetLabel_, targetLabel);
    int previousRight = targetLabel.left + targetLabel.width;
    // The order of the ids matters, as each option is pushed by the one before it. At 96 dpi, a
    // label from 4 with width 60 ends at 64, so the first option moves from 65 to 67; at width 68
    // it ends at 135, and the second moves from 134 to 138.
    for (const ControlId id : {kIdRunOnce, kIdMakeNoise}) {
        Bounds bounds = PlaceControl(DesignOf(id), dpi_, width, height);
        bounds.left = std::max(bounds.left, previousRight + gap);
        // The designed width is a minimum; a longer caption widens the control instead of being
        // cut.
        bounds.width = std::max(bounds.width, CheckBoxWidth(Control(id)));
        MoveTo(Control(id), bounds);
        previousRight = bounds.left + bounds.width;
    }
}

// A window's device context does not come with the control's font selected, so font_ is selected
// for the measurement and the previous object put back before the release. The extra pixel is
// slack against clipping; if no context is available the result is 1.
int TMainForm::TextWidth(HWND control) const {
    const std::wstring text = WindowText(control);
    SIZE size{};
    if (const HDC dc = GetDC(control)) {
        const HGDIOBJ old = SelectObject(dc, font_.get());
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(control, dc);
    }
    return size.cx + 1;
}

int TMainForm::CheckBoxWidth(HWND control) const {
    // The box, the space after it, the text and its focus frame.
    return CheckMarkWidth(dpi_) + ScaleToDpi(kCheckBoxTextGap, dpi_) + TextWidth(control) + 2;
}

// Uses find so that asking for an id adds no entry. The result is null for a control not created
// yet, which can happen while messages arrive during construction.
HWND TMainForm::Control(ControlId id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

// ---------------------------------------------------------------------------
// Start-up and shut-down

void TMainForm::FormCreate() {
    application_.BecomeToolWindow();
    // Clears ElapsedSeconds and makes the ticker, stopped, bound to
    // TimerTick and TimerStateChanged.
    controller_ = std::make_unique<TCountdownController>(*this, services_);
    // Comes after the controller because loading needs its ticker.
    InitMainWindow();
}

// An empty settingsPath_ selects the overload that takes no path; FormDestroy makes the same
// choice, so loading and saving go to matching places.
void TMainForm::InitMainWindow() {
    if (settingsPath_.empty()) {
        LoadSettings(*this, controller_->Ticker(), kDefaultTarget);
    } else {
        LoadSettings(*this, controller_->Ticker(), settingsPath_, kDefaultTarget);
    }
    // Themed tooltips ignore the colour; the classic look keeps it.
    SetWindowTheme(toolTip_.get(), L"", L"");
    // These colours need the theme removed just before, and the delays that follow are in
    // milliseconds.
    SendMessageW(toolTip_.get(), TTM_SETTIPBKCOLOR, static_cast<WPARAM>(kTooltipColour), 0);
    SendMessageW(toolTip_.get(), TTM_SETTIPTEXTCOLOR,
                 static_cast<WPARAM>(kFixedBackgroundTextColour), 0);
    SendMessageW(toolTip_.get(), TTM_SETDELAYTIME, TTDT_INITIAL, kTooltipInitialMs);
    SendMessageW(toolTip_.get(), TTM_SETDELAYTIME, TTDT_RESHOW, kTooltipReshowMs);
    SendMessageW(toolTip_.get(), TTM_SETDELAYTIME, TTDT_AUTOPOP, kTooltipAutoPopMs);
    HideTaskbarButton();
}

// Needs the controls and the controller alive, since both are passed on for saving; Destroy
// therefore calls it before releasing either.
void TMainForm::FormDestroy() {
    if (settingsPath_.empty()) {
        SaveSettings(*this, controller_->Ticker());
    } else {
        SaveSettings(*this, controller_->Ticker(), settingsPath_);
    }
}

// Reached from the destructor and, when the session ends, from WM_ENDSESSION; the flag makes the
// second call do nothing. It is set before the work starts, so that an error while saving is shown
// without the hidden window as owner and PreTranslateMessage ignores further messages.
void TMainForm::Destroy() {
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    ShowWindow(window_, SW_HIDE);
    try {
        FormDestroy();
    } catch (const std::exception& error) {
        // The program ends all the same.
        ShowException(error);
    }
    // A running ticker notifies its stop to the still existing window.
    controller_.reset();
    // Sends WM_NCDESTROY, where WindowProc clears window_. The field object is released only
    // afterwards, because its subclass procedures can still receive messages while the child
    // windows go.
    DestroyWindow(window_);
    field_.reset();
    tray_.reset();
}

// The window is created without WS_VISIBLE, so a minimized start leaves it hidden with only the
// tray icon. A maximized start sets the pending flag, which ShowWindowNow then uses up.
void TMainForm::ShowAtStartup(int showCommand) {
    if (showCommand == SW_SHOWMINNOACTIVE) {
        MinimizeApplication();
        return;
    }
    if (showCommand == SW_SHOWMAXIMIZED) {
        SetMaximized();
    }
    ShowWindowNow();
}

// ---------------------------------------------------------------------------
// Showing, hiding and the tray

void TMainForm::ShowWindowNow() {
    // A maximize requested while the window was hidden is applied here once and then forgotten, so
    // later shows keep the window's current state.
    ShowWindow(window_, pendingMaximized_ ? SW_SHOWMAXIMIZED : SW_SHOW);
    pendingMaximized_ = false;
    // If the window did not become active, the first WM_ACTIVATE sets the focus instead.
    if (GetActiveWindow() == window_) {
        FocusInitialControl();
    }
}

// Works once per form, so that later activations keep the focus the dialog manager has saved.
void TMainForm::FocusInitialControl() {
    if (initialFocusDone_) {
        return;
    }
    initialFocusDone_ = true;
    // TRUE says that the first argument is a window handle rather than a direction. The message
    // also updates the default button's look, which a bare SetFocus would not do.
    SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(kIdRun)), TRUE);
}

void TMainForm::ShowMainWindow() {
    // SW_SHOW leaves a minimized window minimized, so it is restored first.
    if (IsIconic(window_)) {
        ShowWindow(window_, SW_RESTORE);
    }
    ShowWindowNow();
    SetForegroundWindow(window_);
}

void TMainForm::HideMainWindow() {
    ShowWindow(window_, SW_HIDE);
    HideTaskbarButton();
}

void TMainForm::HideTaskbarButton() {
    application_.HideTaskbarButton();
}

void TMainForm::MinimizeApplication() {
    // Minimize to tray: the window goes and only the icon remains; an
    // application already there stays as it is.
    if (IsWindowVisible(window_)) {
        HideMainWindow();
    }
}

// The window's visibility alone decides the toggle, so it does not matter which route hid the
// window.
void TMainForm::TrayIconClick() {
    if (IsWindowVisible(window_)) {
        MinimizeApplication();
        HideMainWindow();
    } else {
        ShowMainWindow();
    }
}

void TMainForm::TrayIconDblClick() {
    btnRunClick();
}

// ---------------------------------------------------------------------------
// Handlers

template <typename Handler>
void TMainForm::Guarded(Handler&& handler) {
    // Exceptions must not travel through the system code that calls the window procedure. Those
    // derived from std::exception stop here and are shown to the user.
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

void TMainForm::ShowException(const std::exception& error) {
    desktop_.ShowError(destroyed_ ? nullptr : window_, error.what());
}

void TMainForm::FormActivate() {
    HideTaskbarButton();
}

void TMainForm::FormClick() {
    controller_->ShowCountdown();
}

void TMainForm::spnTimeChange() {
    // The design's first text arrives before the countdown exists.
    if (controller_) {
        controller_->IntervalChanged();
    }
}

void TMainForm::btnRunClick() {
    controller_->ExecuteNow();
}

void TMainForm::btnStartClick() {
    controller_->Start();
}

void TMainForm::btnStopClick() {
    controller_->Stop();
}

void TMainForm::btnResetClick() {
    controller_->Reset();
}

void TMainForm::btnBrowseClick() {
    const std::string target = Target();
    // The dialog's start folder is worked out afresh from the present target each time. The target
    // changes only when Browse returns true.
    openDialog_.InitialDir = BrowseInitialFolder(target, ProgramFolder());
    if (desktop_.Browse(window_, openDialog_)) {
        SetTarget(openDialog_.FileName);
    }
}

void TMainForm::btnAutoRunClick() {
    desktop_.AutoStartSelf();
}

void TMainForm::btnAboutClick() {
    desktop_.ShowInfo(window_, AboutText());
    services_.OpenTarget(kHomePage);
}

void TMainForm::btnHomeClick() {
    services_.OpenTarget(kHomePage);
}

void TMainForm::mnuExitClick() {
    // Takes the same path as the caption's close button, so both ways of leaving end the message
    // loop and save the settings later in Destroy.
    SendMessageW(window_, WM_CLOSE, 0, 0);
}

// Sends the WM_COMMAND that a real click would send, so keyboard presses run through Command and
// its guards too.
void TMainForm::Press(int id) {
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Control(static_cast<ControlId>(id))));
}

void TMainForm::Command(int id, int code) {
    // The edit reports through its own notification codes, so it is handled before the click test
    // below, which would drop EN_CHANGE.
    if (id == kIdInterval) {
        if (code == EN_CHANGE) {
            Guarded([this] { spnTimeChange(); });
        }
        return;
    }
    // BN_CLICKED is 0, which is also the code of menu choices and of clicks on labels. Other
    // notifications, such as those from the target edit, end here; label clicks pass and fall to
    // the default case.
    if (code != BN_CLICKED) {
        return;
    }
    switch (id) {
        case kIdRun:
        case kMenuRun:
            Guarded([this] { btnRunClick(); });
            break;
        case kIdStart:
            Guarded([this] { btnStartClick(); });
            break;
        case kIdStop:
            Guarded([this] { btnStopClick(); });
            break;
        case kIdReset:
            Guarded([this] { btnResetClick(); });
            break;
        case kIdBrowse:
            Guarded([this] { btnBrowseClick(); });
            break;
        case kIdAutoRun:
            Guarded([this] { btnAutoRunClick(); });
            break;
        case kIdAbout:
            Guarded([this] { btnAboutClick(); });
            break;
        case kIdHome:
            Guarded([this] { btnHomeClick(); });
            break;
        case kMenuExit:
            Guarded([this] { mnuExitClick(); });
            break;
        default:
            // IDCANCEL from Esc among them: the window has no cancel button.
            break;
    }
}

// ---------------------------------------------------------------------------
// Messages

bool TMainForm::PreTranslateMessage(MSG& message) {
    // Messages for other windows, and those arriving after teardown has begun, go back to the loop
    // untranslated.
    if (window_ == nullptr || destroyed_ ||
        (message.hwnd != window_ && !IsChild(window_, message.hwnd))) {
        return false;
    }
    // Has to come before IsDialogMessageW, which would otherwise translate Enter by its own rules.
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
        if (ModifierHeld()) {
            return false;  // only a plain Enter presses a button
        }
        const HWND focus = GetFocus();
        // For the interval field the message goes on to IsDialogMessageW, and the field's
        // WM_GETDLGCODE answer makes that pass Enter to the edit.
        if (focus != field_->Edit()) {
            // A push button with the focus is pressed itself; from anywhere
            // else Enter presses the default button. The interval field keeps
            // Enter and refuses it.
            const bool onButton =
                focus != nullptr && IsChild(window_, focus) && IsPushButton(focus);
            // Enter on Stop presses Stop; Enter in the target edit or on a check box presses
            // kIdRun.
            Press(onButton ? GetDlgCtrlID(focus) : kIdRun);
            return true;
        }
    }
    return IsDialogMessageW(window_, &message) != FALSE;
}

LRESULT CALLBACK TMainForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The form pointer given to CreateWindowExW arrives here and is stored with the window.
    // window_ is set at once because messages reach the form before CreateWindowExW returns.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* form = static_cast<TMainForm*>(create->lpCreateParams);
        form->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TMainForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Some messages, such as WM_GETMINMAXINFO, come before WM_NCCREATE, when no form is attached
    // yet.
    if (form == nullptr) {
        return DefDlgProcW(window, message, wParam, lParam);
    }
    // The last message a window receives. Unlinking both directions keeps later code from using a
    // dead handle or reaching the form through it.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        form->window_ = nullptr;
        return DefDlgProcW(window, message, wParam, lParam);
    }
    return form->Message(message, wParam, lParam);
}

LRESULT TMainForm::Message(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            Command(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (field_ && header->hwndFrom == field_->Spin() && header->code == UDN_DELTAPOS) {
                return field_->SpinNotified(*reinterpret_cast<const NMUPDOWN*>(lParam));
            }
            break;
        }
        case WM_CTLCOLOREDIT: {
            const auto dc = reinterpret_cast<HDC>(wParam);
            const auto control = reinterpret_cast<HWND>(lParam);
            if (field_ && control == field_->Edit()) {
                return reinterpret_cast<LRESULT>(field_->PaintBackground(dc));
            }
            if (control == Control(kIdTarget)) {
                SetBkColor(dc, static_cast<COLORREF>(kTargetFieldColour));
                SetTextColor(dc, static_cast<COLORREF>(kFixedBackgroundTextColour));
                return reinterpret_cast<LRESULT>(targetBrush_.get());
            }
            break;
        }
        case WM_SIZE:
            if (wParam == SIZE_MINIMIZED) {
                // Minimize to tray, whoever minimized the window.
                HideMainWindow();
            } else if (field_) {
                Layout();
            }
            return 0;
        case WM_GETMINMAXINFO:
            // Maximized, the window fills its monitor's work area, clear of
            // the taskbar: for a window without a maximize button Windows
            // offers the whole monitor.
            if (KeepMaximizedInWorkArea(*reinterpret_cast<MINMAXINFO*>(lParam))) {
                return 0;
            }
            break;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_MINIMIZE) {
                Guarded([this] { MinimizeApplication(); });
                return 0;
            }
            break;
        case WM_ACTIVATE: {
            const LRESULT result = DefDlgProcW(window_, message, wParam, lParam);
            if (LOWORD(wParam) != WA_INACTIVE) {
                FocusInitialControl();
                Guarded([this] { FormActivate(); });
            }
            return result;
        }
        case WM_SHOWWINDOW:
            if (wParam != FALSE) {
                PostMessageW(window_, kBringToFront, 0, 0);
            }
            break;
        case kBringToFront:
            if (IsWindowVisible(window_)) {
                SetForegroundWindow(window_);
            }
            return 0;
        case WM_LBUTTONDOWN:
            backgroundPressed_ = true;
            break;
        case WM_LBUTTONUP:
            if (std::exchange(backgroundPressed_, false)) {
                Guarded([this] { FormClick(); });
            }
            break;
        case WM_CLOSE:
            // Ends the message loop; the window is destroyed after it.
            PostQuitMessage(0);
            return 0;
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            if (wParam != FALSE) {
                // The system may end the process as soon as this returns.
                Destroy();
                PostQuitMessage(0);
            }
            return 0;
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            ApplyDpi(HIWORD(wParam));
            return 0;
        }
        default:
            break;
    }
    return DefDlgProcW(window_, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// The views

std::string TMainForm::IntervalText() const {
    return field_->Text();
}

std::string TMainForm::Target() const {
    return Narrow(WindowText(Control(kIdTarget)));
}

bool TMainForm::RunOnce() const {
    return SendMessageW(Control(kIdRunOnce), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool TMainForm::MakeNoise() const {
    return SendMessageW(Control(kIdMakeNoise), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TMainForm::SetStatusText(const std::string& text) {
    const std::wstring wide = Widen(text);
    SendMessageW(Control(kIdStatusBar), SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

std::string TMainForm::StatusText() const {
    const HWND bar = Control(kIdStatusBar);
    // The low word is the length; the high word holds the drawing style and must be left out.
    const auto length = LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, 0, 0));
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return Narrow(text);
}

void TMainForm::SetCaption(const std::string& text) {
    SetWindowTextW(window_, Widen(text).c_str());
}

std::string TMainForm::Caption() const {
    return Narrow(WindowText(window_));
}

void TMainForm::SetIntervalColour(TColor colour) {
    field_->SetColour(colour);
}

// A pending maximize counts as maximized, so a window that has not been shown since the request
// still reports it.
bool TMainForm::Maximized() const {
    return pendingMaximized_ || IsZoomed(window_);
}

void TMainForm::SetMaximized() {
    if (IsWindowVisible(window_)) {
        ShowWindow(window_, SW_MAXIMIZE);
    } else {
        pendingMaximized_ = true;  // takes effect when the window shows
    }
}

// The position and size getters all go through here. A window that is not minimized, even a hidden
// one, reports its rectangle as it stands.
RECT TMainForm::RestoredRect() const {
    RECT rect{};
    if (!IsIconic(window_)) {
        GetWindowRect(window_, &rect);
        return rect;
    }
    // A minimized window's rectangle lies off screen; its restored place is
    // kept in work-area coordinates.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(window_, &placement);
    rect = placement.rcNormalPosition;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        // Work-area coordinates start below or beside a taskbar at the top or left. With one 40
        // pixels high at the top, the rectangle moves down by 40; with one at the bottom, the
        // offset is 0.
        OffsetRect(&rect, monitor.rcWork.left - monitor.rcMonitor.left,
                   monitor.rcWork.top - monitor.rcMonitor.top);
    }
    return rect;
}

int TMainForm::Left() const {
    return RestoredRect().left;
}

int TMainForm::Top() const {
    return RestoredRect().top;
}

int TMainForm::Width() const {
    const RECT rect = RestoredRect();
    return rect.right - rect.left;
}

int TMainForm::Height() const {
    const RECT rect = RestoredRect();
    return rect.bottom - rect.top;
}

void TMainForm::SetLeft(int left) {
    // SetWindowPos takes both coordinates together, so the other one is read back and passed
    // unchanged. SWP_NOSIZE makes it ignore the two zeros.
    SetWindowPos(window_, nullptr, left, Top(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMainForm::SetTop(int top) {
    SetWindowPos(window_, nullptr, Left(), top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMainForm::SetWidth(int width) {
    // The width is an outer one, frame included, and SWP_NOMOVE makes the zero position ignored.
    SetWindowPos(window_, nullptr, 0, 0, width, Height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMainForm::SetHeight(int height) {
    SetWindowPos(window_, nullptr, 0, 0, Width(), height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Scales the client minimum before adding the frame, so the result follows dpi_: at 144 dpi, 358 x
// 115 becomes 537 x 173 plus the frame.
WindowSize TMainForm::MinimumSize() const {
    const SIZE outer =
        OuterSizeForClient(ScaleToDpi(kMinimumClientWidth, dpi_),
                           ScaleToDpi(kMinimumClientHeight, dpi_), kFormStyle, kFormExStyle, dpi_);
    return {outer.cx, outer.cy};
}

ScreenRect TMainForm::PrimaryScreen() const {
    // The primary monitor's top left corner is the origin of screen coordinates, so just its size
    // has to be asked for.
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

bool TMainForm::KeepMaximizedInWorkArea(MINMAXINFO& limits) const {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        return false;
    }
    // The position is the monitor's own, from its top-left corner.
    limits.ptMaxPosition = {monitor.rcWork.left - monitor.rcMonitor.left,
                            monitor.rcWork.top - monitor.rcMonitor.top};
    limits.ptMaxSize = {monitor.rcWork.right - monitor.rcWork.left,
                        monitor.rcWork.bottom - monitor.rcWork.top};
    return true;
}

ScreenRect TMainForm::WorkArea() const {
    // The primary monitor less the taskbar and the desktop toolbars.
    RECT area{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
        return PrimaryScreen();
    }
    return {area.left, area.top, area.right - area.left, area.bottom - area.top};
}

std::vector<ScreenRect> TMainForm::Screens() const {
    std::vector<ScreenRect> screens;
    // The enumeration finishes before the call returns, so passing the address of the local vector
    // is sound.
    EnumDisplayMonitors(nullptr, nullptr, &AddScreen, reinterpret_cast<LPARAM>(&screens));
    return screens;
}

void TMainForm::SetInterval(std::int32_t value) {
    // Goes through the field's clamp, so a value out of range is shown as the nearest limit.
    field_->SetValue(value);
}

void TMainForm::SetTarget(const std::string& target) {
    SetWindowTextW(Control(kIdTarget), Widen(target).c_str());
}

void TMainForm::SetRunOnce(bool value) {
    SendMessageW(Control(kIdRunOnce), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TMainForm::SetMakeNoise(bool value) {
    SendMessageW(Control(kIdMakeNoise), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

}  // namespace zephrant::win32
