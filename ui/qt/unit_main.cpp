#include "ui/qt/unit_main.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCompleter>
#include <QFileDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <utility>

#include "support/messages.h"
#include "support/platform.h"
#include "ui/qt/app_icons.h"
#include "ui/qt/app_style.h"
#include "ui/qt/browse.h"
#include "ui/qt/colours.h"
#include "ui/qt/interval_edit.h"
#include "ui/qt/owned_window.h"
#include "ui/qt/window_frame.h"
#include "ui/qt/x11_window.h"
#include "ui/qt/xlib_requests.h"

namespace zephrant {
namespace {

constexpr int kDesignWidth = 384;
constexpr int kDesignHeight = 133;
// The smallest client area at which the design's rows keep clear of one
// another: the buttons at the right edge clear of Reset, the options and the
// target's label clear of the interval field.
constexpr int kMinimumClientWidth = 358;
constexpr int kMinimumClientHeight = 115;
// Where the design puts the window; the settings move it.
constexpr int kDesignLeft = 781;
constexpr int kDesignTop = 650;
// A first start leaves this much room below the window.
constexpr int kFirstStartBottomMargin = 30;
// The design's font size; the platform's sans font is wider than the one the
// design was made with, so it is asked for semi-condensed.
constexpr qreal kFontPoints = 8;

constexpr const char* kDesignTitle = "QuarnTimer";
// A title a second: a round trip a minute keeps Xlib's records of them short.
constexpr int kTitlesPerXlibRelease = 60;

enum Anchor { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };

// Rounded a * b / c, as the designer's layout arithmetic has it.
int MulDiv(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

// One axis of the anchor rules: the new start and length of a control whose
// design start and length lie in a parent of design length designLength, now
// of length length.
std::pair<int, int> Anchor1D(int start, int size, bool low, bool high, int designLength,
                             int length) {
    const int grown = length - designLength;
    if (low && high) {
        return {start, size + grown};
    }
    if (high) {
        return {start + grown, size};
    }
    if (low) {
        return {start, size};
    }
    // Anchored to neither edge: the centre keeps its fraction of the parent.
    return {MulDiv(start + size / 2, length, designLength) - size / 2, size};
}

ScreenRect ToScreenRect(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

}  // namespace

TMainForm::TMainForm(TMainFormParts parts)
    : QWidget(nullptr),
      services_(std::move(parts.services)),
      desktop_(std::move(parts.desktop)),
      settingsPath_(std::move(parts.settingsPath)),
      defaultTarget_(std::move(parts.defaultTarget)),
      homePage_(std::move(parts.homePage)),
      askFrame_(std::move(parts.askFrame)),
      measureFrame_(std::move(parts.measureFrame)) {
    desktop_->SetOwner(this);
    KeepOwnedWindowsOffTaskbar(*this);
    CreateDesign();
    if (askFrame_) {
        frameAnswer_ = askFrame_(*this);
    }
    // The tray icon comes with the design, before FormCreate.
    TrayIcon = std::make_unique<TTrayIcon>(*this, std::move(parts.tray), parts.doubleClickMs);
    TrayIcon->SetIcon(windowIcon());
    TrayIcon->SetHint(QString::fromLatin1(kTrayHint));
    TrayIcon->SetPopupMenu(Popup);
    TrayIcon->ShowIcon();
    connect(TrayIcon.get(), &TTrayIcon::Click, this, &TMainForm::TrayIconClick);
    connect(TrayIcon.get(), &TTrayIcon::DblClick, this, &TMainForm::TrayIconDblClick);
    FormCreate();
}

TMainForm::~TMainForm() {
    FormDestroy();
    TrayIcon.reset();
}

void TMainForm::CreateDesign() {
    setObjectName(QStringLiteral("MainForm"));
    SetCaption(kDesignTitle);
    setWindowIcon(ProgramIcon());
    // System menu and minimize; no maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    QFont designFont = font();
    designFont.setPointSizeF(kFontPoints);
    designFont.setStretch(QFont::SemiCondensed);
    setFont(designFont);
    setGeometry(kDesignLeft, kDesignTop, kDesignWidth, kDesignHeight);
    askedLeft_ = kDesignLeft;
    askedTop_ = kDesignTop;

    const auto place = [this](QWidget* w, QRect design, int anchors) {
        w->setGeometry(design);
        anchored_.push_back({w, design, anchors});
    };
    const auto button = [this](const char* text, const char* tip) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        if (tip != nullptr) {
            b->setToolTip(QString::fromLatin1(tip));
        }
        // Enter on a focused button presses it (see eventFilter).
        b->installEventFilter(this);
        return b;
    };

    spnTime = new TIntervalEdit(this);
    spnTime->setObjectName(QStringLiteral("spnTime"));
    spnTime->SetValue(kIntervalDefault);
    spnTime->setToolTip(QStringLiteral(
        "Time interval (in seconds) to start the specified application. If this box is green, "
        "then the timer is running, if it is dark, then the timer is stopped."));
    place(spnTime, {97, 11, 77, 22}, kLeft | kTop);

    // Labels and check boxes size themselves to their text; this one ends
    // where the design has it, next to the field.
    lblInterval = new QLabel(QStringLiteral("Interval (seconds):"), this);
    lblInterval->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Screen readers name the field after its label.
    lblInterval->setBuddy(spnTime);
    const int intervalWidth = std::max(87, lblInterval->sizeHint().width());
    place(lblInterval, {std::max(7 + 87 - intervalWidth, 0), 15, intervalWidth, 13}, kLeft | kTop);

    btnRun = button("Execute now", "Start the specified application now");
    btnRun->setDefault(true);
    place(btnRun, {154, 91, 78, 22}, kBottom);

    edtPath = new QLineEdit(this);
    edtPath->setToolTip(QStringLiteral("You can input anything: exe, mp3, wav, bat, txt, url"));
    SetFixedBackground(*edtPath, kTargetFieldColour);
    edtPath->setFixedHeight(20);
    place(edtPath, {4, 67, 354, 20}, kLeft | kRight | kBottom);
    // The edit's label sits above it and moves with it.
    lblPath = new QLabel(QStringLiteral("Run this file"), this);
    lblPath->setBuddy(edtPath);
    place(lblPath, {4, 67 - 3 - 13, lblPath->sizeHint().width(), 13}, kLeft | kBottom);

    btnAutoRun = button("Auto run", "Start this program at Windows start-up");
    place(btnAutoRun, {325, 3, 58, 17}, kTop | kRight);
    btnAbout = button("About", "About this program");
    place(btnAbout, {325, 20, 58, 17}, kTop | kRight);

    Popup = new QMenu(this);
    mnuRun = Popup->addAction(QStringLiteral("Run"));
    mnuExit = Popup->addAction(QStringLiteral("Exit"));
    // Shown in the menu; it closes the window through the window manager.
    mnuExit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    mnuExit->setShortcutContext(Qt::WidgetShortcut);

    StatBar = new QStatusBar(this);
    StatBar->setFont(QApplication::font("QStatusBar"));
    StatBar->setSizeGripEnabled(true);
    statText_ = new QLabel(StatBar);
    StatBar->addWidget(statText_, 1);
    place(StatBar, {0, 114, 384, 19}, kLeft | kRight | kBottom);

    btnBrowse = button(nullptr, "Browse for a file");
    btnBrowse->setIcon(BrowseIcon());
    // An image alone says nothing to a screen reader.
    btnBrowse->setAccessibleName(btnBrowse->toolTip());
    place(btnBrowse, {360, 63, 24, 21}, kRight | kBottom);

    chkRunOnce = new QCheckBox(QStringLiteral("once and"), this);
    // Up to the next check box at most.
    place(chkRunOnce, {65, 51, std::clamp(chkRunOnce->sizeHint().width(), 68, 134 - 65), 15},
          kLeft | kBottom);
    btnStart = button("Start", nullptr);
    place(btnStart, {195, 13, 34, 17}, kLeft | kTop);
    btnStop = button("Stop", nullptr);
    place(btnStop, {230, 13, 34, 17}, kLeft | kTop);
    btnReset = button("Reset", nullptr);
    place(btnReset, {265, 13, 34, 17}, kLeft | kTop);
    chkMakeNoise = new QCheckBox(QStringLiteral("make noise"), this);
    place(chkMakeNoise, {134, 52, std::max(76, chkMakeNoise->sizeHint().width()), 15},
          kLeft | kBottom);
    btnHome = button("Home", nullptr);
    place(btnHome, {325, 37, 58, 17}, kTop | kRight);

    QWidget::setTabOrder(spnTime, btnRun);
    QWidget::setTabOrder(btnRun, edtPath);
    QWidget::setTabOrder(edtPath, btnAutoRun);
    QWidget::setTabOrder(btnAutoRun, btnAbout);
    QWidget::setTabOrder(btnAbout, btnBrowse);
    QWidget::setTabOrder(btnBrowse, chkRunOnce);
    QWidget::setTabOrder(chkRunOnce, btnStart);
    QWidget::setTabOrder(btnStart, btnStop);
    QWidget::setTabOrder(btnStop, btnReset);
    QWidget::setTabOrder(btnReset, chkMakeNoise);
    QWidget::setTabOrder(chkMakeNoise, btnHome);
    btnRun->setFocus(Qt::OtherFocusReason);

    spnTime->SetBeep([this] { desktop_->Beep(); });
    connect(spnTime, &TIntervalEdit::Changed, this, &TMainForm::spnTimeChange);
    connect(btnRun, &QPushButton::clicked, this, &TMainForm::btnRunClick);
    connect(mnuRun, &QAction::triggered, this, &TMainForm::btnRunClick);
    connect(btnStart, &QPushButton::clicked, this, &TMainForm::btnStartClick);
    connect(btnStop, &QPushButton::clicked, this, &TMainForm::btnStopClick);
    connect(btnReset, &QPushButton::clicked, this, &TMainForm::btnResetClick);
    connect(btnBrowse, &QPushButton::clicked, this, &TMainForm::btnBrowseClick);
    connect(btnAutoRun, &QPushButton::clicked, this, &TMainForm::btnAutoRunClick);
    connect(btnAbout, &QPushButton::clicked, this, &TMainForm::btnAboutClick);
    connect(btnHome, &QPushButton::clicked, this, &TMainForm::btnHomeClick);
    connect(mnuExit, &QAction::triggered, this, &TMainForm::mnuExitClick);
}

// --- start-up and shut-down ---------------------------------------------------

void TMainForm::FormCreate() {
    TrayIcon->HideTaskbarButton();
    // Clears ElapsedSeconds and makes the ticker, stopped.
    controller_ = std::make_unique<TCountdownController>(*this, *services_);
    InitMainWindow();
}

void TMainForm::InitMainWindow() {
    if (frameAnswer_) {
        const std::optional<QMargins> answer = frameAnswer_();
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        frame_ = answer && PlausibleFrame(*answer, screen) ? *answer : QMargins();
    }
    placed_.emplace();
    placed_->designWidth = Width();
    placed_->designHeight = Height();
    if (settingsPath_.empty()) {
        LoadSettings(*this, controller_->Ticker(), defaultTarget_);
    } else {
        LoadSettings(*this, controller_->Ticker(), settingsPath_, defaultTarget_);
    }
    ApplyTooltipSettings(*this);
    TrayIcon->HideTaskbarButton();
}

void TMainForm::FormDestroy() {
    if (!controller_) {
        return;
    }
    try {
        if (settingsPath_.empty()) {
            SaveSettings(*this, controller_->Ticker());
        } else {
            SaveSettings(*this, controller_->Ticker(), settingsPath_);
        }
    } catch (const std::exception& error) {
        desktop_->ShowError(error.what());
    }
    // A running ticker notifies its stop to the closing window once more.
    controller_.reset();
}

void TMainForm::ShowOnStart() {
    show();
    raise();
    activateWindow();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    event->accept();
    emit Closed();
}

// --- the countdown's view -------------------------------------------------------

std::string TMainForm::StatusText() const {
    return statText_->text().toStdString();
}
std::string TMainForm::IntervalText() const {
    return spnTime->Text();
}
std::string TMainForm::Target() const {
    const QString text = edtPath->text();
    // Bytes that are not UTF-8 show as replacement characters; as long as the
    // field is unchanged the target is still the bytes that were loaded, so
    // such a name opens and survives the save.
    return text == QString::fromStdString(loadedTarget_) ? loadedTarget_ : text.toStdString();
}
bool TMainForm::RunOnce() const {
    return chkRunOnce->isChecked();
}
bool TMainForm::MakeNoise() const {
    return chkMakeNoise->isChecked();
}

void TMainForm::SetStatusText(const std::string& text) {
    statText_->setText(QString::fromStdString(text));
}

void TMainForm::SetCaption(const std::string& text) {
    caption_ = QString::fromStdString(text);
    // Nobody sees the title of a window hidden in the tray, and every change
    // would still cost X11 property traffic and wake-ups each second; the
    // latest title goes with the window when it shows again.
    if (isVisible() || windowHandle() == nullptr) {
        setWindowTitle(caption_);
        if (++titlesSinceRelease_ == kTitlesPerXlibRelease) {
            titlesSinceRelease_ = 0;
            ReleaseXlibRequests();
        }
    }
}

void TMainForm::SetIntervalColour(TColor colour) {
    SetFixedBackground(*spnTime, colour);
}

void TMainForm::ShowMainWindow() {
    TrayIcon->ShowMainWindow();
}
void TMainForm::MinimizeApplication() {
    TrayIcon->MinimizeApplication();
}

// --- the settings' view ---------------------------------------------------------

bool TMainForm::Maximized() const {
    return (windowState() & Qt::WindowMaximized) != 0;
}
void TMainForm::SetMaximized() {
    maximizeAllowed_ = true;
    setWindowState(windowState() | Qt::WindowMaximized);
}

namespace {
// A Wayland window's position is the compositor's; Qt reports it as 0, 0.
bool PositionKnown() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
}  // namespace

QRect TMainForm::ClientRect() const {
    if (!isVisible()) {
        return hiddenAt_.value_or(geometry());
    }
    return ClientRectOnServer(*this).value_or(geometry());
}

int TMainForm::Left() const {
    return PositionKnown() ? ClientRect().x() - frame_.left() : askedLeft_;
}
int TMainForm::Top() const {
    return PositionKnown() ? ClientRect().y() - frame_.top() : askedTop_;
}
int TMainForm::Width() const {
    return ClientRect().width() + frame_.left() + frame_.right();
}
int TMainForm::Height() const {
    return ClientRect().height() + frame_.top() + frame_.bottom();
}

void TMainForm::SetLeft(int left) {
    askedLeft_ = left;
    if (placed_) {
        placed_->left = left;
    }
    QRect r = geometry();
    r.moveLeft(left + frame_.left());
    setGeometry(r);
}

void TMainForm::SetTop(int top) {
    askedTop_ = top;
    if (placed_) {
        placed_->top = top;
    }
    QRect r = geometry();
    r.moveTop(top + frame_.top());
    setGeometry(r);
}

void TMainForm::SetWidth(int width) {
    if (placed_) {
        placed_->width = width;
    }
    QRect r = geometry();
    r.setWidth(std::max(width - frame_.left() - frame_.right(), 0));
    setGeometry(r);
}

void TMainForm::SetHeight(int height) {
    if (placed_) {
        placed_->height = height;
    }
    QRect r = geometry();
    r.setHeight(std::max(height - frame_.top() - frame_.bottom(), 0));
    setGeometry(r);
}

WindowSize TMainForm::MinimumSize() const {
    return {kMinimumClientWidth + frame_.left() + frame_.right(),
            kMinimumClientHeight + frame_.top() + frame_.bottom()};
}

ScreenRect TMainForm::PrimaryScreen() const {
    return ToScreenRect(QGuiApplication::primaryScreen()->geometry());
}

std::vector<ScreenRect> TMainForm::Screens() const {
    std::vector<ScreenRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.push_back(ToScreenRect(screen->geometry()));
    }
    return screens;
}

void TMainForm::SetInterval(std::int32_t value) {
    spnTime->SetValue(value);
}
void TMainForm::SetTarget(const std::string& target) {
    loadedTarget_ = target;
    edtPath->setText(QString::fromStdString(target));
}
void TMainForm::SetRunOnce(bool value) {
    chkRunOnce->setChecked(value);
}
void TMainForm::SetMakeNoise(bool value) {
    chkMakeNoise->setChecked(value);
}

// --- the frame -------------------------------------------------------------------

std::optional<QMargins> TMainForm::MeasureFrame() {
    if (measureFrame_) {
        if (std::optional<QMargins> told = measureFrame_(*this)) {
            return told;
        }
    }
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    if (outer == inner) {
        return std::nullopt;  // not known yet
    }
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

void TMainForm::LearnFrame() {
    if (!isVisible() || windowState() != Qt::WindowNoState) {
        return;  // a maximized or minimized window has another frame, or none
    }
    const std::optional<QMargins> measured = MeasureFrame();
    const ScreenRect screen = PrimaryScreen();
    if (!measured || !PlausibleFrame(*measured, QSize(screen.width, screen.height))) {
        return;  // not known yet, or caught half-built: the next event tells
    }
    const QMargins frame = *measured;
    const bool guessedWrong = frame != frame_;
    frame_ = frame;
    frameLearnt_ = true;
    const std::optional<Placement> placed = std::exchange(placed_, std::nullopt);
    if (placed && guessedWrong) {
        // The frame was guessed wrong: put the outer edges and sizes where
        // the settings asked for them; the client keeps the design size
        // where they did not give one.
        QRect r = geometry();
        if (placed->width) {
            r.setWidth(std::max(*placed->width - frame_.left() - frame_.right(), 0));
        }
        if (placed->height) {
            r.setHeight(std::max(*placed->height - frame_.top() - frame_.bottom(), 0));
        }
        // A first start's place at the screen's edge stays at the edge.
        const int right = screen.left + screen.width;
        const int bottom = screen.top + screen.height - kFirstStartBottomMargin;
        const int width = r.width() + frame_.left() + frame_.right();
        const int height = r.height() + frame_.top() + frame_.bottom();
        if (placed->left) {
            const bool atEdge = *placed->left == right - placed->designWidth;
            r.moveLeft((atEdge ? right - width : *placed->left) + frame_.left());
        }
        if (placed->top) {
            const bool atEdge = *placed->top == bottom - placed->designHeight;
            r.moveTop((atEdge ? bottom - height : *placed->top) + frame_.top());
        }
        setGeometry(r);
    }
}

void TMainForm::showEvent(QShowEvent* event) {
    // Before mapping, so that the window appears with the current title and
    // where it was hidden.
    setWindowTitle(caption_);
    if (const std::optional<QRect> place = std::exchange(hiddenAt_, std::nullopt);
        place && !event->spontaneous() && windowState() == Qt::WindowNoState &&
        geometry() != *place) {
        setGeometry(*place);
    }
    QWidget::showEvent(event);
    // The window manager frames the window some moments after it is mapped.
    for (int delay : {0, 50, 150, 400, 1000, 2500}) {
        QTimer::singleShot(delay, this, [this] {
            if (!frameLearnt_) {
                LearnFrame();
            }
        });
    }
}

void TMainForm::setVisible(bool visible) {
    // Taken while the window is still mapped: once it is not, the window
    // manager may let go of it anywhere.
    if (!visible && isVisible() && PositionKnown() &&
        (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) == 0) {
        hiddenAt_ = ClientRect();
    }
    QWidget::setVisible(visible);
}

void TMainForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    LearnFrame();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ApplyAnchors();
    LearnFrame();
}

void TMainForm::ApplyAnchors() {
    for (const Anchored& a : anchored_) {
        const auto [x, w] = Anchor1D(a.design.x(), a.design.width(), a.anchors & kLeft,
                                     a.anchors & kRight, kDesignWidth, width());
        const auto [y, h] = Anchor1D(a.design.y(), a.design.height(), a.anchors & kTop,
                                     a.anchors & kBottom, kDesignHeight, height());
        a.widget->setGeometry(x, y, w, h);
    }
}

// --- keys, clicks and activation ---------------------------------------------------

namespace {
bool IsEnter(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}
bool PlainEnter(const QKeyEvent& key) {
    return IsEnter(key) &&
           (key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
}
}  // namespace

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // Enter on a focused push button presses it; with Shift, Ctrl or Alt it
    // does nothing.
    if (event->type() == QEvent::KeyPress) {
        auto* pressed = qobject_cast<QPushButton*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (pressed != nullptr && IsEnter(*key)) {
            // Every key-down presses it, the keyboard's repeats included.
            if (PlainEnter(*key)) {
                pressed->click();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    // "Execute now" is the default button for the target field and the check
    // boxes; the interval field and the buttons keep Enter for themselves.
    QWidget* focus = focusWidget();
    if (PlainEnter(*event) && (focus == edtPath || focus == chkRunOnce || focus == chkMakeNoise)) {
        if (!event->isAutoRepeat()) {
            btnRun->click();
        }
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TMainForm::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        childAt(event->position().toPoint()) == nullptr) {
        FormClick();
    }
    QWidget::mouseReleaseEvent(event);
}

bool TMainForm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        FormActivate();
    } else if (event->type() == QEvent::WindowStateChange) {
        RefuseMaximize();
    }
    return QWidget::event(event);
}

void TMainForm::RefuseMaximize() {
    // The window has no maximize button, but some window managers offer one
    // all the same, or maximize on a double click on the title bar, unless
    // the window cannot be resized at all: undo theirs.
    if (maximizeAllowed_ || !Maximized()) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!maximizeAllowed_ && Maximized()) {
                setWindowState(windowState() & ~Qt::WindowMaximized);
            }
        },
        Qt::QueuedConnection);
}

// --- handlers --------------------------------------------------------------------------

template <typename Handler>
void TMainForm::Guarded(Handler&& handler) {
    // A failure of the system reaches the error box, as nothing else catches it.
    try {
        handler();
    } catch (const std::exception& error) {
        desktop_->ShowError(error.what());
    }
}

void TMainForm::FormActivate() {
    TrayIcon->HideTaskbarButton();
}

void TMainForm::FormClick() {
    if (controller_) {
        controller_->ShowCountdown();
    }
}

void TMainForm::spnTimeChange() {
    // The design's own value arrives before the controller exists.
    if (controller_) {
        controller_->IntervalChanged();
    }
}

void TMainForm::btnRunClick() {
    Guarded([this] { controller_->ExecuteNow(); });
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
    if (OpenDialog == nullptr) {
        // Made once, so the chosen file and filter are there for the next Browse.
        OpenDialog = new QFileDialog(this, QString::fromLatin1(kBrowseTitle));
        OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
        OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
        OpenDialog->setFileMode(QFileDialog::ExistingFile);
        OpenDialog->setFilter(OpenDialog->filter() | QDir::Hidden);
        SetBrowseFilters(*OpenDialog);
    }
    const std::string folder = BrowseInitialFolder(Target(), ProgramFolder());
    if (!folder.empty()) {
        OpenDialog->setDirectory(QString::fromStdString(folder));
    }
    const int result = OpenDialog->exec();
    // The file name's completion list is a window of its own, which the
    // dialog leaves on screen when Enter closes it while the list is up.
    for (const auto* edit : OpenDialog->findChildren<QLineEdit*>()) {
        if (edit->completer() != nullptr && edit->completer()->popup() != nullptr) {
            edit->completer()->popup()->hide();
        }
    }
    if (result == QDialog::Accepted && !OpenDialog->selectedFiles().isEmpty()) {
        edtPath->setText(OpenDialog->selectedFiles().first());
    }
}

void TMainForm::btnAutoRunClick() {
    Guarded([this] { desktop_->AutoStartSelf(true); });
}

void TMainForm::btnAboutClick() {
    desktop_->ShowInfo(AboutText());
    // Also when the program was asked to end while the box was up.
    Guarded([this] { services_->OpenTarget(homePage_); });
}

void TMainForm::btnHomeClick() {
    Guarded([this] { services_->OpenTarget(homePage_); });
}

void TMainForm::mnuExitClick() {
    close();
}

void TMainForm::TrayIconClick() {
    if (isVisible() && !isMinimized()) {
        TrayIcon->MinimizeApplication();
        TrayIcon->HideMainWindow();
    } else {
        TrayIcon->ShowMainWindow();
    }
}

void TMainForm::TrayIconDblClick() {
    btnRunClick();
}

}  // namespace zephrant
