#pragma once

// Loading and saving "settings.ini": the window's placement, the interval,
// the target, the two options and whether the ticker runs.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/my_simple_timer.h"

namespace zephrant {

// Where the desktop reserves nothing at the bottom of the screen, the
// first-start window sits this far above the screen's bottom edge.
inline constexpr int kFirstStartBottomMargin = 30;

struct ScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct WindowSize {
    int width = 0;
    int height = 0;
};

// What loading and saving need from the main window. Positions and sizes are
// in screen pixels; left/top are the window's outer top-left corner.
class ISettingsView {
  public:
    virtual ~ISettingsView() = default;

    virtual bool Maximized() const = 0;
    virtual void SetMaximized() = 0;
    virtual int Left() const = 0;
    virtual int Top() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetLeft(int left) = 0;
    virtual void SetTop(int top) = 0;
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    // The smallest outer size at which the window still shows its design:
    // below it the client area is too small to hold the controls apart.
    virtual WindowSize MinimumSize() const = 0;
    // The primary display as a whole, and every display's rectangle.
    virtual ScreenRect PrimaryScreen() const = 0;
    virtual std::vector<ScreenRect> Screens() const = 0;
    // The primary display less what its panels and taskbar reserve; the
    // display itself where the platform tells nothing.
    virtual ScreenRect WorkArea() const { return PrimaryScreen(); }

    // The interval field: setting clamps into 3..10,000,000 and shows the
    // value; a text change reports an interval change as typing would.
    virtual std::string IntervalText() const = 0;
    virtual void SetInterval(std::int32_t value) = 0;
    virtual std::string Target() const = 0;
    virtual void SetTarget(const std::string& target) = 0;
    virtual bool RunOnce() const = 0;
    virtual void SetRunOnce(bool value) = 0;
    virtual bool MakeNoise() const = 0;
    virtual void SetMakeNoise(bool value) = 0;
};

// Where a first start puts a window of this outer size (left, top, and the
// size as given): its bottom-right corner in that of the work area, clear of
// the panels and the taskbar; where nothing is reserved at the bottom,
// kFirstStartBottomMargin above the screen's bottom edge. A window larger
// than the work area keeps its top-left corner inside it. A work area that
// is empty or not on the screen counts as the whole screen.
ScreenRect FirstStartPlace(const ScreenRect& screen, const ScreenRect& workArea, int width,
                           int height);

inline constexpr const char* kSettingsFileName = "settings.ini";

// The settings file: beside the executable when that folder is writable,
// else in the user's configuration folder.
std::string SettingsFilePath();

// Reads the file at path into the window and the ticker (the ticker is always
// set, so its state-change notification follows).
void LoadSettings(ISettingsView& view, TMySimpleTimer& ticker, const std::string& path,
                  const std::string& defaultTarget);
// Makes the program's folder current, then loads SettingsFilePath().
void LoadSettings(ISettingsView& view, TMySimpleTimer& ticker, const std::string& defaultTarget);
// The same with a default target that is looked for only when the file has
// none (finding it may search the disk).
using TDefaultTarget = std::function<std::string()>;
void LoadSettings(ISettingsView& view, TMySimpleTimer& ticker, const std::string& path,
                  const TDefaultTarget& defaultTarget);
void LoadSettings(ISettingsView& view, TMySimpleTimer& ticker, const TDefaultTarget& defaultTarget);

// Writes every key; raises ProfileWriteError at the first refused write.
// First removes what earlier saves of the file left behind when cut short.
void SaveSettings(const ISettingsView& view, const TMySimpleTimer& ticker, const std::string& path);
void SaveSettings(const ISettingsView& view, const TMySimpleTimer& ticker);

}  // namespace zephrant
