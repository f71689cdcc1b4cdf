#include "ui/qt/window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWidget>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <utility>

#include "ui/form/design.h"
#include "ui/qt/window_frame.h"
#include "ui/qt/x11_window.h"

namespace zephrant {
namespace {

ScreenRect ToScreenRect(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

// A Wayland window's position is the compositor's; Qt reports it as 0, 0.
bool PositionKnown() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

TWindowPlacement::TWindowPlacement(QWidget& window,
                                   const std::function<FrameAnswer(QWidget&)>& askFrame,
                                   std::function<std::optional<QMargins>(QWidget&)> measureFrame)
    : QObject(&window),
      window_(window),
      measureFrame_(std::move(measureFrame)),
      askedLeft_(window.x()),
      askedTop_(window.y()) {
    if (askFrame) {
        frameAnswer_ = askFrame(window_);
    }
    window_.installEventFilter(this);
}

void TWindowPlacement::BeforeSettingsLoad() {
    if (frameAnswer_) {
        const std::optional<QMargins> answer = frameAnswer_();
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        frame_ = answer && PlausibleFrame(*answer, screen) ? *answer : QMargins();
    }
    asked_.emplace();
    asked_->designWidth = Width();
    asked_->designHeight = Height();
}

void TWindowPlacement::BeforeHide() {
    // Taken while the window is still mapped: once it is not, the window
    // manager may let go of it anywhere.
    if (window_.isVisible() && PositionKnown() &&
        (window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) == 0) {
        hiddenAt_ = ClientRect();
    }
}

bool TWindowPlacement::Maximized() const {
    return (window_.windowState() & Qt::WindowMaximized) != 0;
}

void TWindowPlacement::SetMaximized() {
    maximizeAllowed_ = true;
    window_.setWindowState(window_.windowState() | Qt::WindowMaximized);
}

QRect TWindowPlacement::ClientRect() const {
    if (!window_.isVisible()) {
        return hiddenAt_.value_or(window_.geometry());
    }
    return ClientRectOnServer(window_).value_or(window_.geometry());
}

int TWindowPlacement::Left() const {
    return PositionKnown() ? ClientRect().x() - frame_.left() : askedLeft_;
}
int TWindowPlacement::Top() const {
    return PositionKnown() ? ClientRect().y() - frame_.top() : askedTop_;
}
int TWindowPlacement::Width() const {
    return ClientRect().width() + frame_.left() + frame_.right();
}
int TWindowPlacement::Height() const {
    return ClientRect().height() + frame_.top() + frame_.bottom();
}

void TWindowPlacement::SetClient(const QRect& client) {
    window_.setGeometry(client);
}

void TWindowPlacement::SetLeft(int left) {
    askedLeft_ = left;
    if (asked_) {
        asked_->left = left;
    }
    QRect r = window_.geometry();
    r.moveLeft(left + frame_.left());
    SetClient(r);
}

void TWindowPlacement::SetTop(int top) {
    askedTop_ = top;
    if (asked_) {
        asked_->top = top;
    }
    QRect r = window_.geometry();
    r.moveTop(top + frame_.top());
    SetClient(r);
}

void TWindowPlacement::SetWidth(int width) {
    if (asked_) {
        asked_->width = width;
    }
    QRect r = window_.geometry();
    r.setWidth(std::max(width - frame_.left() - frame_.right(), 0));
    SetClient(r);
}

void TWindowPlacement::SetHeight(int height) {
    if (asked_) {
        asked_->height = height;
    }
    QRect r = window_.geometry();
    r.setHeight(std::max(height - frame_.top() - frame_.bottom(), 0));
    SetClient(r);
}

WindowSize TWindowPlacement::MinimumSize() const {
    return {form::kMinimumClientWidth + frame_.left() + frame_.right(),
            form::kMinimumClientHeight + frame_.top() + frame_.bottom()};
}

ScreenRect TWindowPlacement::PrimaryScreen() const {
    return ToScreenRect(QGuiApplication::primaryScreen()->geometry());
}

ScreenRect TWindowPlacement::WorkArea() const {
    // On X11, the primary screen less the struts of _NET_WORKAREA.
    return ToScreenRect(QGuiApplication::primaryScreen()->availableGeometry());
}

std::vector<ScreenRect> TWindowPlacement::Screens() const {
    std::vector<ScreenRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.push_back(ToScreenRect(screen->geometry()));
    }
    return screens;
}

std::optional<QMargins> TWindowPlacement::MeasureFrame() {
    if (measureFrame_) {
        if (std::optional<QMargins> told = measureFrame_(window_)) {
            return told;
        }
    }
    const QRect outer = window_.frameGeometry();
    const QRect inner = window_.geometry();
    if (outer == inner) {
        return std::nullopt;  // not known yet
    }
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

void TWindowPlacement::LearnFrame() {
    if (!window_.isVisible() || window_.windowState() != Qt::WindowNoState) {
        return;  // a maximized or minimized window has another frame, or none
    }
    const std::optional<QMargins> measured = MeasureFrame();
    const ScreenRect screen = PrimaryScreen();
    if (!measured || !PlausibleFrame(*measured, QSize(screen.width, screen.height))) {
        return;  // not known yet, or caught half-built: the next event tells
    }
    const bool guessedWrong = *measured != frame_;
    frame_ = *measured;
    frameLearnt_ = true;
    const std::optional<Asked> asked = std::exchange(asked_, std::nullopt);
    if (!asked || !guessedWrong) {
        return;
    }
    // The frame was guessed wrong: put the outer edges and sizes where the
    // settings asked for them; the client keeps the design size where they
    // did not give one.
    QRect r = window_.geometry();
    if (asked->width) {
        r.setWidth(std::max(*asked->width - frame_.left() - frame_.right(), 0));
    }
    if (asked->height) {
        r.setHeight(std::max(*asked->height - frame_.top() - frame_.bottom(), 0));
    }
    // A first start's place in the work area's corner stays in the corner.
    const ScreenRect work = WorkArea();
    const ScreenRect guessed =
        FirstStartPlace(screen, work, asked->designWidth, asked->designHeight);
    const ScreenRect corner =
        FirstStartPlace(screen, work, r.width() + frame_.left() + frame_.right(),
                        r.height() + frame_.top() + frame_.bottom());
    if (asked->left) {
        r.moveLeft((*asked->left == guessed.left ? corner.left : *asked->left) + frame_.left());
    }
    if (asked->top) {
        r.moveTop((*asked->top == guessed.top ? corner.top : *asked->top) + frame_.top());
    }
    SetClient(r);
}

void TWindowPlacement::Shown(bool spontaneous) {
    // Before mapping, so that the window appears where it was hidden. The
    // spontaneous show that Qt sends as a minimized window comes back leaves
    // the place for the program's own show after it: taken there, a window
    // manager that let go of the window at its frame's corner (Marco,
    // Muffin) would show it one frame's width and title bar off.
    if (const std::optional<QRect> place =
            spontaneous ? std::nullopt : std::exchange(hiddenAt_, std::nullopt);
        place && window_.windowState() == Qt::WindowNoState && window_.geometry() != *place) {
        SetClient(*place);
    }
    // The window manager frames the window some moments after it is mapped.
    for (int delay : {0, 50, 150, 400, 1000, 2500}) {
        QTimer::singleShot(delay, this, [this] {
            if (!frameLearnt_) {
                LearnFrame();
            }
        });
    }
}

void TWindowPlacement::RefuseMaximize() {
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
                window_.setWindowState(window_.windowState() & ~Qt::WindowMaximized);
            }
        },
        Qt::QueuedConnection);
}

bool TWindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        switch (event->type()) {
            case QEvent::Show:
                Shown(event->spontaneous());
                break;
            case QEvent::Move:
            case QEvent::Resize:
                LearnFrame();
                break;
            case QEvent::WindowStateChange:
                // Once the user has left a maximized start, the window is
                // refused a maximize as on any other start.
                if (maximizeAllowed_ && window_.isVisible() && !Maximized() &&
                    (static_cast<QWindowStateChangeEvent*>(event)->oldState() &
                     Qt::WindowMaximized) != 0) {
                    maximizeAllowed_ = false;
                }
                RefuseMaximize();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace zephrant
