#pragma once

// The main window's place on the screen, and the one owner of it: the frame
// the window manager puts around it (guessed before the first show, learnt
// after it), the place the settings ask for, the place kept while the window
// is hidden in the tray, the refusal of a maximize the settings did not ask
// for, and Wayland's position, which the compositor never tells. Positions
// and sizes are outer ones, the frame included, in device-independent pixels.

#include <QMargins>
#include <QObject>
#include <QRect>
#include <functional>
#include <optional>
#include <vector>

#include "settings/settings.h"

class QWidget;

namespace zephrant {

class TWindowPlacement final : public QObject {
  public:
    using FrameAnswer = std::function<std::optional<QMargins>()>;
    // askFrame: asks the window manager for the frame as soon as the design
    // is loaded, and the answer is taken when the settings place the window,
    // so that the reply overlaps the rest of the start. measureFrame: the
    // frame around the shown window as the window manager tells it now;
    // where it tells nothing (or this is empty), Qt's frame geometry.
    TWindowPlacement(QWidget& window, const std::function<FrameAnswer(QWidget&)>& askFrame,
                     std::function<std::optional<QMargins>(QWidget&)> measureFrame);

    // Just before the settings place the window: the guessed frame is taken,
    // and what they ask for is kept until the real frame is known.
    void BeforeSettingsLoad();
    // Just before the window hides: where it was, while it is still mapped.
    void BeforeHide();

    // ISettingsView's placement.
    bool Maximized() const;
    void SetMaximized();
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);
    WindowSize MinimumSize() const;
    ScreenRect PrimaryScreen() const;
    std::vector<ScreenRect> Screens() const;
    ScreenRect WorkArea() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Shown(bool spontaneous);
    void LearnFrame();
    void RefuseMaximize();
    std::optional<QMargins> MeasureFrame();
    QRect ClientRect() const;
    void SetClient(const QRect& client);

    QWidget& window_;
    FrameAnswer frameAnswer_;
    std::function<std::optional<QMargins>(QWidget&)> measureFrame_;
    // The frame the window manager puts around the client area.
    QMargins frame_;
    bool frameLearnt_ = false;
    // What the settings asked for, outer edges and sizes, until the real
    // frame is known.
    struct Asked {
        int designWidth = 0, designHeight = 0;  // outer, with the guessed frame
        std::optional<int> left, top, width, height;
    };
    std::optional<Asked> asked_;
    // The client area when the window was last hidden. A window manager that
    // lets go of a hidden window may leave it where its frame was, and the
    // next show would then move the window by its title bar.
    std::optional<QRect> hiddenAt_;
    // The settings said maximized: the one way this window gets maximized.
    bool maximizeAllowed_ = false;
    // Where the design or the settings put the outer edges: Wayland places
    // windows itself and never tells where, so there these are saved again.
    int askedLeft_;
    int askedTop_;
};

}  // namespace zephrant
