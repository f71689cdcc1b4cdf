#include "ui/qt/unit_main.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCompleter>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <utility>

#include "support/platform.h"
#include "ui/form/keys.h"
#include "ui/form/texts.h"
#include "ui/qt/app_icons.h"
#include "ui/qt/app_style.h"
#include "ui/qt/browse.h"
#include "ui/qt/colours.h"
#include "ui/qt/form_widgets.h"
#include "ui/qt/interval_edit.h"
#include "ui/qt/owned_window.h"
#include "ui/qt/xlib_requests.h"

namespace zephrant {
namespace {

using form::ControlId;

// The design's font size; the platform's sans font is wider than the one the
// design was made with, so it is asked for semi-condensed.
constexpr qreal kFontPoints = 8;
// A title a second: a round trip a minute keeps Xlib's records of them short.
constexpr int kTitlesPerXlibRelease = 60;

}  // namespace

TMainForm::TMainForm(TMainFormParts parts)
    : QWidget(nullptr), services_(std::move(parts.services)), desktop_(std::move(parts.desktop)) {
    desktop_->SetOwner(this);
    KeepOwnedWindowsOffTaskbar(*this);
    CreateDesign();
    placement_ = new TWindowPlacement(*this, parts.askFrame, std::move(parts.measureFrame));
    // The tray icon comes with the design, before FormCreate.
    tray_ = std::make_unique<TTrayIcon>(*this, std::move(parts.tray), parts.doubleClickMs,
                                        std::move(parts.trayClock));
    tray_->SetIcon(windowIcon());
    tray_->SetHint(QString::fromLatin1(kTrayHint));
    tray_->SetPopupMenu(popup_);
    tray_->ShowIcon();
    logic_ = std::make_unique<form::TMainFormLogic>(
        *this, *this, static_cast<form::IMainFormPort&>(*this), *services_,
        form::MainFormSettings{std::move(parts.settingsPath), std::move(parts.defaultTarget)},
        std::move(parts.homePage));
    Connect();
    // FormCreate, the place the settings ask for taken with the frame guessed.
    placement_->BeforeSettingsLoad();
    logic_->FormCreate();
    ApplyTooltipSettings(*this);
    tray_->HideTaskbarButton();
}

TMainForm::~TMainForm() {
    logic_->FormDestroy();
    tray_.reset();
}

void TMainForm::CreateDesign() {
    setObjectName(QStringLiteral("MainForm"));
    SetCaption(form::kDesignTitle);
    setWindowIcon(ProgramIcon());
    // System menu and minimize; no maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    QFont designFont = font();
    designFont.setPointSizeF(kFontPoints);
    designFont.setStretch(QFont::SemiCondensed);
    setFont(designFont);
    setGeometry(form::kDesignLeft, form::kDesignTop, form::kDesignClientWidth,
                form::kDesignClientHeight);
    // Enter on a focused button presses it (see eventFilter).
    widgets_ = std::make_unique<TFormWidgets>(*this, *this);
    widgets_->Button(ControlId::btnRun)->setFocus(Qt::OtherFocusReason);

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("Popup"));
    QAction* run = popup_->addAction(QString::fromLatin1(form::kMenuRunText));
    run->setObjectName(QStringLiteral("mnuRun"));
    QAction* exit = popup_->addAction(QString::fromLatin1(form::kMenuExitText));
    exit->setObjectName(QStringLiteral("mnuExit"));
    // Shown in the menu; it closes the window through the window manager.
    exit->setShortcut(QKeySequence(QString::fromLatin1(form::kMenuExitShortcut)));
    exit->setShortcutContext(Qt::WidgetShortcut);
}

void TMainForm::Connect() {
    form::TMainFormLogic* logic = logic_.get();
    for (const form::ControlDesign& design : form::Design()) {
        if (const form::TFormHandler handler = form::ClickHandler(design.id)) {
            connect(widgets_->Button(design.id), &QPushButton::clicked, this,
                    [logic, handler] { (logic->*handler)(); });
        }
    }
    widgets_->Interval().SetBeep([this] { desktop_->Beep(); });
    connect(&widgets_->Interval(), &TIntervalEdit::Changed, this,
            [logic] { logic->spnTimeChange(); });
    connect(widgets_->Button(ControlId::btnBrowse), &QPushButton::clicked, this,
            &TMainForm::btnBrowseClick);
    const QList<QAction*> items = popup_->actions();
    connect(items[0], &QAction::triggered, this, [logic] { logic->btnRunClick(); });
    connect(items[1], &QAction::triggered, this, &QWidget::close);
    connect(tray_.get(), &TTrayIcon::Click, this, [logic] { logic->TrayIconClick(); });
    connect(tray_.get(), &TTrayIcon::DblClick, this, [logic] { logic->TrayIconDblClick(); });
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

// --- the countdown's and the settings' view ---------------------------------------

std::string TMainForm::StatusText() const {
    return widgets_->StatusText().text().toStdString();
}
std::string TMainForm::IntervalText() const {
    return widgets_->Interval().Text();
}
std::string TMainForm::Target() const {
    const QString text = widgets_->Target().text();
    // Bytes that are not UTF-8 show as replacement characters; as long as the
    // field is unchanged the target is still the bytes that were loaded, so
    // such a name opens and survives the save.
    return text == QString::fromStdString(loadedTarget_) ? loadedTarget_ : text.toStdString();
}
bool TMainForm::RunOnce() const {
    return widgets_->CheckBox(ControlId::chkRunOnce)->isChecked();
}
bool TMainForm::MakeNoise() const {
    return widgets_->CheckBox(ControlId::chkMakeNoise)->isChecked();
}

void TMainForm::SetStatusText(const std::string& text) {
    widgets_->StatusText().setText(QString::fromStdString(text));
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
    SetFixedBackground(widgets_->Interval(), colour);
}

void TMainForm::SetInterval(std::int32_t value) {
    widgets_->Interval().SetValue(value);
}
void TMainForm::SetTarget(const std::string& target) {
    loadedTarget_ = target;
    widgets_->Target().setText(QString::fromStdString(target));
}
void TMainForm::SetRunOnce(bool value) {
    widgets_->CheckBox(ControlId::chkRunOnce)->setChecked(value);
}
void TMainForm::SetMakeNoise(bool value) {
    widgets_->CheckBox(ControlId::chkMakeNoise)->setChecked(value);
}

// --- showing, hiding and resizing --------------------------------------------------

void TMainForm::showEvent(QShowEvent* event) {
    // Before mapping, so that the window appears with the current title.
    setWindowTitle(caption_);
    QWidget::showEvent(event);
}

void TMainForm::setVisible(bool visible) {
    if (!visible) {
        placement_->BeforeHide();
    }
    QWidget::setVisible(visible);
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    widgets_->Layout(size());
}

// --- keys, clicks and activation ---------------------------------------------------

namespace {
bool IsEnter(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}
bool ModifierHeld(const QKeyEvent& key) {
    return (key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != 0;
}
// The design's control a widget is, by its name.
std::optional<ControlId> ControlOf(const QObject* widget) {
    for (const form::ControlDesign& design : form::Design()) {
        if (widget != nullptr && widget->objectName() == QLatin1String(design.name)) {
            return design.id;
        }
    }
    return std::nullopt;
}
}  // namespace

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // A push button with the focus sees Enter first: every key-down presses
    // it, the keyboard's repeats included.
    if (event->type() == QEvent::KeyPress && IsEnter(*static_cast<QKeyEvent*>(event))) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const std::optional<ControlId> id = ControlOf(watched);
        if (id &&
            form::EnterActionFor(*id, ModifierHeld(*key)) == form::EnterAction::PressFocused) {
            widgets_->Button(*id)->click();
        }
        return id.has_value();
    }
    return QWidget::eventFilter(watched, event);
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    // Enter that the target field and the check boxes pass on presses the
    // default button, once per press.
    const std::optional<ControlId> id = ControlOf(focusWidget());
    if (IsEnter(*event) && id &&
        form::EnterActionFor(*id, ModifierHeld(*event)) == form::EnterAction::PressDefault) {
        if (!event->isAutoRepeat()) {
            widgets_->Button(ControlId::btnRun)->click();
        }
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TMainForm::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        childAt(event->position().toPoint()) == nullptr) {
        logic_->FormClick();
    }
    QWidget::mouseReleaseEvent(event);
}

bool TMainForm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        logic_->FormActivate();
    } else if (event->type() == QEvent::FontChange && widgets_) {
        // The captions' room follows their font.
        widgets_->Layout(size());
    }
    return QWidget::event(event);
}

// --- Browse ------------------------------------------------------------------------

void TMainForm::btnBrowseClick() {
    if (openDialog_ == nullptr) {
        // Made once, so the chosen file and filter are there for the next Browse.
        openDialog_ = new QFileDialog(this, QString::fromLatin1(form::kBrowseTitle));
        openDialog_->setOption(QFileDialog::DontUseNativeDialog);
        openDialog_->setAcceptMode(QFileDialog::AcceptOpen);
        openDialog_->setFileMode(QFileDialog::ExistingFile);
        openDialog_->setFilter(openDialog_->filter() | QDir::Hidden);
        SetBrowseFilters(*openDialog_);
    }
    const std::string folder = BrowseInitialFolder(Target(), ProgramFolder());
    if (!folder.empty()) {
        openDialog_->setDirectory(QString::fromStdString(folder));
    }
    const int result = openDialog_->exec();
    // The file name's completion list is a window of its own, which the
    // dialog leaves on screen when Enter closes it while the list is up.
    for (const auto* edit : openDialog_->findChildren<QLineEdit*>()) {
        if (edit->completer() != nullptr && edit->completer()->popup() != nullptr) {
            edit->completer()->popup()->hide();
        }
    }
    if (result == QDialog::Accepted && !openDialog_->selectedFiles().isEmpty()) {
        widgets_->Target().setText(openDialog_->selectedFiles().first());
    }
}

}  // namespace zephrant
