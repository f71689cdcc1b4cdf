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
#include "ui/form/initial_focus.h"
#include "ui/form/texts.h"
#include "ui/form/timings.h"
#include "ui/win32/browse_glyph.h"
#include "ui/win32/dpi.h"
#include "ui/win32/resources/resource_ids.h"
#include "ui/win32/window_text.h"

namespace zephrant::win32 {

namespace {

using form::ControlKind;

constexpr const wchar_t* kFormClass = L"ZephrantMainForm";
constexpr DWORD kFormStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT;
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

void MoveTo(HWND window, const Bounds& bounds) {
    // No copy of the old bits: the controls move one after another, and bits
    // copied from where a sibling stood a moment ago (the status bar's line
    // under Execute now's old place) would stay on screen.
    SetWindowPos(window, nullptr, bounds.left, bounds.top, bounds.width, bounds.height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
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

WindowSize TMainForm::MinimumSize() const {
    const SIZE outer = OuterSizeForClient(ScaleToDpi(form::kMinimumClientWidth, dpi_),
                                          ScaleToDpi(form::kMinimumClientHeight, dpi_), kFormStyle,
                                          kFormExStyle, dpi_);
    return {outer.cx, outer.cy};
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
    SendMessageW(window_, WM_NEXTDLGCTL,
                 reinterpret_cast<WPARAM>(Control(ChildId(form::kInitialFocus))), TRUE);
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

}  // namespace zephrant::win32
