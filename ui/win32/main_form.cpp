#include "ui/win32/main_form.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>
#include <array>
#include <climits>
#include <stdexcept>
#include <utility>

#include "support/messages.h"
#include "support/platform.h"
#include "support/win32/wide_text.h"
#include "ui/form/texts.h"
#include "ui/form/timings.h"
#include "ui/win32/browse_glyph.h"
#include "ui/win32/dpi.h"
#include "ui/win32/resources/resource_ids.h"

namespace zephrant::win32 {

namespace {

using form::ControlKind;

constexpr const wchar_t* kFormClass = L"ZephrantMainForm";
constexpr DWORD kFormStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT;
// Posted to the window after it shows, to bring it to the foreground once the
// show has finished.
constexpr UINT kBringToFront = WM_APP + 10;
constexpr int kBrowseIconSize = 16;
// Between a check box's box and its text, at 96 dpi.
constexpr int kCheckBoxTextGap = 4;
// The image button shows its icon; this text is the name a screen reader
// speaks.
constexpr const char* kBrowseName = "Browse";

// The native control of each kind of the design's controls (the interval
// field is a TIntervalField); a control with a tab order takes a tab stop.
struct NativeKind {
    ControlKind kind;
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
};

// Labels answer their own clicks (SS_NOTIFY), so that a click on a caption
// is not taken for a click on the window's background.
constexpr std::array kNativeKinds{
    NativeKind{ControlKind::Label, WC_STATICW, SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_NOTIFY, 0},
    NativeKind{ControlKind::Button, WC_BUTTONW, BS_PUSHBUTTON, 0},
    NativeKind{ControlKind::DefaultButton, WC_BUTTONW, BS_DEFPUSHBUTTON, 0},
    NativeKind{ControlKind::Edit, WC_EDITW, ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
    NativeKind{ControlKind::StatusBar, STATUSCLASSNAMEW,
               SBARS_SIZEGRIP | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER, 0},
    NativeKind{ControlKind::ImageButton, WC_BUTTONW, BS_PUSHBUTTON | BS_ICON, 0},
    NativeKind{ControlKind::CheckBox, WC_BUTTONW, BS_AUTOCHECKBOX, 0},
};

const NativeKind& NativeOf(ControlKind kind) {
    return *std::ranges::find(kNativeKinds, kind, &NativeKind::kind);
}

HMENU AsMenuId(int id) {
    return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
}

std::wstring WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return text;
}

void MoveTo(HWND window, const Bounds& bounds) {
    // No copy of the old bits: the controls move one after another, and bits
    // copied from where a sibling stood a moment ago (the status bar's line
    // under Execute now's old place) would stay on screen.
    SetWindowPos(window, nullptr, bounds.left, bounds.top, bounds.width, bounds.height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
}

bool IsPushButton(HWND window) {
    std::array<wchar_t, 16> className{};
    if (GetClassNameW(window, className.data(), static_cast<int>(className.size())) == 0 ||
        lstrcmpiW(className.data(), WC_BUTTONW) != 0) {
        return false;
    }
    const LONG_PTR type = GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

bool ModifierHeld() {
    return GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
}

BOOL CALLBACK AddScreen(HMONITOR, HDC, LPRECT area, LPARAM screens) {
    reinterpret_cast<std::vector<ScreenRect>*>(screens)->push_back(
        {area->left, area->top, area->right - area->left, area->bottom - area->top});
    return TRUE;
}

UniqueIcon LoadProgramIcon(int size) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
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
      logic_(*this, *this, *this, services,
             {std::move(settingsPath), [] { return std::string(kDefaultTarget); }}, kHomePage) {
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

    window_ =
        CreateWindowExW(kFormExStyle, kFormClass, Widen(form::kDesignTitle).c_str(), kFormStyle,
                        form::kDesignLeft, form::kDesignTop, form::kDesignClientWidth,
                        form::kDesignClientHeight, application_.Handle(), nullptr, instance, this);
    if (window_ == nullptr) {
        throw std::runtime_error("Cannot create the main window");
    }
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.get()));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));

    dpi_ = WindowDpi(window_);
    const SIZE outer = OuterSizeForClient(ScaleToDpi(form::kDesignClientWidth, dpi_),
                                          ScaleToDpi(form::kDesignClientHeight, dpi_), kFormStyle,
                                          kFormExStyle, dpi_);
    SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    CreateControls();
    CreateToolTips();
    ApplyDpi(dpi_);
    CreateTray();
}

void TMainForm::CreateControls() {
    // In the design's order, which puts each label just before the field it
    // names, as a screen reader expects, and the tab stops in tab order.
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    for (const form::ControlDesign& design : form::Design()) {
        const ControlId id = ChildId(design.id);
        if (design.kind == ControlKind::SpinEdit) {
            // Of its design size from the start, so that its text area can be
            // measured before the first layout.
            const Bounds size{0, 0, ScaleToDpi(design.design.width, dpi_),
                              ScaleToDpi(design.design.height, dpi_)};
            field_ = std::make_unique<TIntervalField>(window_, size, dpi_,
                                                      [this] { desktop_.RefuseKey(); });
            controls_[kIdInterval] = field_->Edit();
            controls_[kIdIntervalSpin] = field_->Spin();
            SetWindowTextW(field_->Edit(), std::to_wstring(kIntervalDefault).c_str());
            continue;
        }
        const NativeKind& native = NativeOf(design.kind);
        const DWORD style = WS_CHILD | WS_VISIBLE | native.style |
                            (design.tabOrder == form::kNoTabStop ? 0 : WS_TABSTOP);
        const char* text = design.kind == ControlKind::ImageButton ? kBrowseName : design.caption;
        controls_[id] =
            CreateWindowExW(native.exStyle, native.className, Widen(text).c_str(), style, 0, 0, 0,
                            0, window_, AsMenuId(id), instance, nullptr);
    }
    targetLabel_ = Control(kIdTargetLabel);
    // One text across the whole status bar.
    int part = -1;
    SendMessageW(Control(kIdStatusBar), SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&part));
    targetBrush_.reset(
        CreateSolidBrush(static_cast<COLORREF>(form::DesignOf(form::ControlId::edtPath).colour)));
    SendMessageW(window_, DM_SETDEFID, kIdRun, 0);
    SetMakeNoise(true);
}

void TMainForm::CreateToolTips() {
    toolTip_.reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                   WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                                   GetModuleHandleW(nullptr), nullptr));
    const auto add = [this](HWND control, const char* hint) {
        std::wstring text = Widen(hint);
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        // No TTF_SUBCLASS: the message loop relays the mouse to the tooltip
        // (PreTranslateMessage), as a subclass costs every message to the
        // control a window-property lookup, a round trip to Wine's server.
        tool.uFlags = TTF_IDISHWND;
        tool.hwnd = window_;
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.lpszText = text.data();
        SendMessageW(toolTip_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    };
    for (const form::ControlDesign& design : form::Design()) {
        if (design.tooltip == nullptr) {
            continue;
        }
        add(Control(ChildId(design.id)), design.tooltip);
        if (design.kind == ControlKind::SpinEdit) {
            add(field_->Spin(), design.tooltip);
        }
    }
}

void TMainForm::CreateTray() {
    popup_.reset(CreatePopupMenu());
    AppendMenuW(popup_.get(), MF_STRING, kMenuRun, Widen(form::kMenuRunText).c_str());
    const std::string exit = std::string(form::kMenuExitText) + "\t" + form::kMenuExitShortcut;
    AppendMenuW(popup_.get(), MF_STRING, kMenuExit, Widen(exit).c_str());
    tray_ = std::make_unique<TTrayIcon>(smallIcon_.get(), Widen(kTrayHint));
    tray_->SetPopupMenu(popup_.get());
    tray_->OnClick = [this] { logic_.TrayIconClick(); };
    tray_->OnDblClick = [this] { logic_.TrayIconDblClick(); };
    tray_->OnMenuCommand = [this](int command) {
        SendMessageW(window_, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    };
}

void TMainForm::ApplyDpi(int dpi) {
    dpi_ = dpi;
    const LOGFONTW logFont = MessageFontAt(dpi_);
    UniqueFont font(CreateFontIndirectW(&logFont));
    for (const auto& [id, control] : controls_) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
    }
    font_ = std::move(font);  // the old font outlives its last use above
    UniqueIcon browse = MakeFolderIcon(ScaleToDpi(kBrowseIconSize, dpi_));
    SendMessageW(Control(kIdBrowse), BM_SETIMAGE, IMAGE_ICON,
                 reinterpret_cast<LPARAM>(browse.get()));
    browseIcon_ = std::move(browse);
    Layout();
    InvalidateRect(window_, nullptr, TRUE);
}

void TMainForm::Layout() {
    RECT client{};
    GetClientRect(window_, &client);
    // Captions take the width of their text in the current font, without
    // wrapping, as the design's auto-sized labels do.
    const form::CaptionNeeds needs{TextWidth(Control(kIdIntervalLabel)), TextWidth(targetLabel_),
                                   CheckBoxWidth(Control(kIdRunOnce)),
                                   CheckBoxWidth(Control(kIdMakeNoise)),
                                   field_->WidthForWidest(dpi_)};
    const form::FormLayout layout =
        form::LayoutForm(dpi_, client.right - client.left, client.bottom - client.top, needs);
    for (const form::ControlDesign& design : form::Design()) {
        if (design.kind == ControlKind::SpinEdit) {
            field_->Move(layout[design.id], dpi_);
        } else {
            MoveTo(Control(ChildId(design.id)), layout[design.id]);
        }
    }
}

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

HWND TMainForm::Control(ControlId id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

// ---------------------------------------------------------------------------
// Start-up and shut-down

void TMainForm::FormCreate() {
    application_.BecomeToolWindow();
    // Clears ElapsedSeconds, makes the ticker bound to TimerTick and
    // TimerStateChanged and loads the settings, which start or stop it.
    logic_.FormCreate();
    // Themed tooltips ignore the colour; the classic look keeps it.
    SetWindowTheme(toolTip_.get(), L"", L"");
    SendMessageW(toolTip_.get(), TTM_SETTIPBKCOLOR, static_cast<WPARAM>(kTooltipColour), 0);
    SendMessageW(toolTip_.get(), TTM_SETTIPTEXTCOLOR,
                 static_cast<WPARAM>(kFixedBackgroundTextColour), 0);
    SendMessageW(toolTip_.get(), TTM_SETDELAYTIME, TTDT_INITIAL, form::kTooltipInitialMs);
    SendMessageW(toolTip_.get(), TTM_SETDELAYTIME, TTDT_RESHOW, form::kTooltipReshowMs);
    SendMessageW(toolTip_.get(), TTM_SETDELAYTIME, TTDT_AUTOPOP, form::kTooltipHideMs);
    HideTaskbarButton();
}

void TMainForm::Destroy() {
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    ShowWindow(window_, SW_HIDE);
    // Saves the settings (a failure goes to the error box, and the program
    // ends all the same), then the ticker notifies its stop to the still
    // existing window.
    logic_.FormDestroy();
    DestroyWindow(window_);
    field_.reset();
    tray_.reset();
}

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
    ShowWindow(window_, pendingMaximized_ ? SW_SHOWMAXIMIZED : SW_SHOW);
    pendingMaximized_ = false;
    if (GetActiveWindow() == window_) {
        FocusInitialControl();
    }
}

void TMainForm::FocusInitialControl() {
    if (initialFocusDone_) {
        return;
    }
    initialFocusDone_ = true;
    SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(kIdRun)), TRUE);
}

void TMainForm::ShowMainWindow() {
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

bool TMainForm::WindowShown() const {
    return IsWindowVisible(window_) != FALSE && IsIconic(window_) == FALSE;
}

// ---------------------------------------------------------------------------
// What the shared handlers ask of the desktop

void TMainForm::ShowInfo(const std::string& text) {
    desktop_.ShowInfo(window_, text);
}

void TMainForm::ShowError(const std::string& message) {
    desktop_.ShowError(destroyed_ ? nullptr : window_, message);
}

void TMainForm::AutoStartSelf() {
    desktop_.AutoStartSelf();
}

void TMainForm::btnBrowseClick() {
    logic_.Guarded([this] {
        openDialog_.InitialDir =
            form::BrowseInitialFolder(Target(), ProgramFolder(), kFolderSeparators);
        if (desktop_.Browse(window_, openDialog_)) {
            SetTarget(openDialog_.FileName);
        }
    });
}

void TMainForm::Press(int id) {
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Control(static_cast<ControlId>(id))));
}

// ---------------------------------------------------------------------------
// Messages

bool TMainForm::PreTranslateMessage(MSG& message) {
    if (window_ == nullptr || destroyed_ ||
        (message.hwnd != window_ && !IsChild(window_, message.hwnd))) {
        return false;
    }
    if (message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST && toolTip_) {
        SendMessageW(toolTip_.get(), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&message));
    }
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
        if (ModifierHeld()) {
            return false;  // only a plain Enter presses a button
        }
        const HWND focus = GetFocus();
        if (focus != field_->Edit()) {
            // A push button with the focus is pressed itself; from anywhere
            // else Enter presses the default button. The interval field keeps
            // Enter and refuses it.
            const bool onButton =
                focus != nullptr && IsChild(window_, focus) && IsPushButton(focus);
            Press(onButton ? GetDlgCtrlID(focus) : kIdRun);
            return true;
        }
    }
    return IsDialogMessageW(window_, &message) != FALSE;
}

LRESULT CALLBACK TMainForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* form = static_cast<TMainForm*>(create->lpCreateParams);
        form->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TMainForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr) {
        return DefDlgProcW(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        form->window_ = nullptr;
        return DefDlgProcW(window, message, wParam, lParam);
    }
    return form->Message(message, wParam, lParam);
}

// What a message names: for WM_COMMAND and WM_NOTIFY the control or menu
// item it comes from and its notification, for WM_CTLCOLOREDIT the control it
// paints, for WM_SYSCOMMAND the command, and for the rest the low word of
// wParam (the size type, the activation state, the show flag).
struct TMainForm::Route {
    UINT message;
    INT_PTR id;
    int code;
    Reply (*handler)(TMainForm& form, WPARAM wParam, LPARAM lParam);
};

namespace {

constexpr int kAny = INT_MIN;

}  // namespace

template <void (form::TMainFormLogic::*Handler)()>
TMainForm::Reply TMainForm::Fire(TMainForm& form, WPARAM, LPARAM) {
    (form.logic_.*Handler)();
    return 0;
}

// The first row that matches answers; a reply of nullopt hands the message on
// to the dialog manager, as a message without a row goes.
const TMainForm::Route TMainForm::kRoutes[] = {
    {WM_COMMAND, kIdInterval, EN_CHANGE, &Fire<&form::TMainFormLogic::spnTimeChange>},
    {WM_COMMAND, kIdRun, BN_CLICKED, &Fire<&form::TMainFormLogic::btnRunClick>},
    {WM_COMMAND, kMenuRun, 0, &Fire<&form::TMainFormLogic::btnRunClick>},
    {WM_COMMAND, kIdStart, BN_CLICKED, &Fire<&form::TMainFormLogic::btnStartClick>},
    {WM_COMMAND, kIdStop, BN_CLICKED, &Fire<&form::TMainFormLogic::btnStopClick>},
    {WM_COMMAND, kIdReset, BN_CLICKED, &Fire<&form::TMainFormLogic::btnResetClick>},
    {WM_COMMAND, kIdAutoRun, BN_CLICKED, &Fire<&form::TMainFormLogic::btnAutoRunClick>},
    {WM_COMMAND, kIdAbout, BN_CLICKED, &Fire<&form::TMainFormLogic::btnAboutClick>},
    {WM_COMMAND, kIdHome, BN_CLICKED, &Fire<&form::TMainFormLogic::btnHomeClick>},
    {WM_COMMAND, kIdBrowse, BN_CLICKED,
     [](TMainForm& form, WPARAM, LPARAM) -> Reply {
         form.btnBrowseClick();
         return 0;
     }},
    // mnuExit: closing the window ends the program.
    {WM_COMMAND, kMenuExit, 0,
     [](TMainForm& form, WPARAM, LPARAM) -> Reply {
         SendMessageW(form.window_, WM_CLOSE, 0, 0);
         return 0;
     }},
    // Every other command, IDCANCEL from Esc among them: the window has no
    // cancel button.
    {WM_COMMAND, kAny, kAny, [](TMainForm&, WPARAM, LPARAM) -> Reply { return 0; }},
    {WM_NOTIFY, kIdIntervalSpin, static_cast<int>(UDN_DELTAPOS),
     [](TMainForm& form, WPARAM, LPARAM lParam) -> Reply {
         return form.field_->SpinNotified(*reinterpret_cast<const NMUPDOWN*>(lParam));
     }},
    {WM_CTLCOLOREDIT, kIdInterval, kAny,
     [](TMainForm& form, WPARAM wParam, LPARAM) -> Reply {
         return reinterpret_cast<LRESULT>(
             form.field_->PaintBackground(reinterpret_cast<HDC>(wParam)));
     }},
    {WM_CTLCOLOREDIT, kIdTarget, kAny,
     [](TMainForm& form, WPARAM wParam, LPARAM) -> Reply {
         const auto dc = reinterpret_cast<HDC>(wParam);
         SetBkColor(dc, static_cast<COLORREF>(kTargetFieldColour));
         SetTextColor(dc, static_cast<COLORREF>(kFixedBackgroundTextColour));
         return reinterpret_cast<LRESULT>(form.targetBrush_.get());
     }},
    // Minimize to tray, whoever minimized the window.
    {WM_SIZE, kAny, SIZE_MINIMIZED,
     [](TMainForm& form, WPARAM, LPARAM) -> Reply {
         form.HideMainWindow();
         return 0;
     }},
    {WM_SIZE, kAny, kAny,
     [](TMainForm& form, WPARAM, LPARAM) -> Reply {
         form.Layout();
         return 0;
     }},
    {WM_SYSCOMMAND, kAny, SC_MINIMIZE,
     [](TMainForm& form, WPARAM, LPARAM) -> Reply {
         form.logic_.Guarded([&form] { form.MinimizeApplication(); });
         return 0;
     }},
    {WM_ACTIVATE, kAny, kAny,
     [](TMainForm& form, WPARAM wParam, LPARAM lParam) -> Reply {
         // The dialog manager first puts the focus back where it was.
         const LRESULT result = DefDlgProcW(form.window_, WM_ACTIVATE, wParam, lParam);
         if (LOWORD(wParam) != WA_INACTIVE) {
             form.FocusInitialControl();
             form.logic_.FormActivate();
         }
         return result;
     }},
    {WM_SHOWWINDOW, kAny, TRUE,
     [](TMainForm& form, WPARAM, LPARAM) -> Reply {
         PostMessageW(form.window_, kBringToFront, 0, 0);
         return std::nullopt;
     }},
    {kBringToFront, kAny, kAny,
     [](TMainForm& form, WPARAM, LPARAM) -> Reply {
         if (IsWindowVisible(form.window_)) {
             SetForegroundWindow(form.window_);
         }
         return 0;
     }},
    {WM_LBUTTONDOWN, kAny, kAny,
     [](TMainForm& form, WPARAM, LPARAM) -> Reply {
         form.backgroundPressed_ = true;
         return std::nullopt;
     }},
    {WM_LBUTTONUP, kAny, kAny,
     [](TMainForm& form, WPARAM, LPARAM) -> Reply {
         if (std::exchange(form.backgroundPressed_, false)) {
             form.logic_.FormClick();
         }
         return std::nullopt;
     }},
    // Ends the message loop; the window is destroyed after it.
    {WM_CLOSE, kAny, kAny,
     [](TMainForm& form, WPARAM, LPARAM) -> Reply {
         form.logic_.FormClose();
         PostQuitMessage(0);
         return 0;
     }},
    {WM_QUERYENDSESSION, kAny, kAny, [](TMainForm&, WPARAM, LPARAM) -> Reply { return TRUE; }},
    // The system may end the process as soon as this returns.
    {WM_ENDSESSION, kAny, TRUE,
     [](TMainForm& form, WPARAM, LPARAM) -> Reply {
         form.Destroy();
         PostQuitMessage(0);
         return 0;
     }},
    {WM_DPICHANGED, kAny, kAny,
     [](TMainForm& form, WPARAM wParam, LPARAM lParam) -> Reply {
         const auto* suggested = reinterpret_cast<const RECT*>(lParam);
         SetWindowPos(form.window_, nullptr, suggested->left, suggested->top,
                      suggested->right - suggested->left, suggested->bottom - suggested->top,
                      SWP_NOZORDER | SWP_NOACTIVATE);
         form.ApplyDpi(HIWORD(wParam));
         return 0;
     }},
};

LRESULT TMainForm::Message(UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR id = 0;
    int code = LOWORD(wParam);
    if (message == WM_COMMAND) {
        id = LOWORD(wParam);
        code = HIWORD(wParam);
    } else if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        id = static_cast<INT_PTR>(header->idFrom);
        code = static_cast<int>(header->code);
    } else if (message == WM_CTLCOLOREDIT) {
        id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
    } else if (message == WM_SYSCOMMAND) {
        code = static_cast<int>(wParam & 0xFFF0);
    }
    // Before the controls exist only the default processing applies.
    if (field_) {
        for (const Route& route : kRoutes) {
            if (route.message == message && (route.id == kAny || route.id == id) &&
                (route.code == kAny || route.code == code)) {
                if (const Reply reply = route.handler(*this, wParam, lParam)) {
                    return *reply;
                }
                break;
            }
        }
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
    SetWindowPos(window_, nullptr, left, Top(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMainForm::SetTop(int top) {
    SetWindowPos(window_, nullptr, Left(), top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMainForm::SetWidth(int width) {
    SetWindowPos(window_, nullptr, 0, 0, width, Height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMainForm::SetHeight(int height) {
    SetWindowPos(window_, nullptr, 0, 0, Width(), height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

WindowSize TMainForm::MinimumSize() const {
    const SIZE outer = OuterSizeForClient(ScaleToDpi(form::kMinimumClientWidth, dpi_),
                                          ScaleToDpi(form::kMinimumClientHeight, dpi_), kFormStyle,
                                          kFormExStyle, dpi_);
    return {outer.cx, outer.cy};
}

ScreenRect TMainForm::PrimaryScreen() const {
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

std::vector<ScreenRect> TMainForm::Screens() const {
    std::vector<ScreenRect> screens;
    EnumDisplayMonitors(nullptr, nullptr, &AddScreen, reinterpret_cast<LPARAM>(&screens));
    return screens;
}

void TMainForm::SetInterval(std::int32_t value) {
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
