#include "settings/settings.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "engine/countdown.h"
#include "settings/quarn_ini_file.h"
#include "support/platform.h"
#include "support/private_profile.h"

namespace zephrant {
namespace {

constexpr const char* kWindowState = "WindowState";
constexpr const char* kUser = "User";
constexpr const char* kTimer = "Timer";

// A window can be dragged back into full view while the user can grab its
// title bar: its top edge must lie on a screen with a strip this tall below
// it on that screen, and that screen must show this much of the strip's width
// (all of it for a narrower window). 16 pixels is less than any title bar
// is tall; 64 are a stretch wide enough to aim the pointer at.
constexpr int kGrabHeight = 16;
constexpr int kGrabWidth = 64;

// Whether the window's title bar could be grabbed on one of the screens. A
// size the window cannot have (0 or less) counts as one pixel.
bool GrabbableOnSomeScreen(const ScreenRect& window, const std::vector<ScreenRect>& screens) {
    if (screens.empty()) {
        return true;  // nothing to judge by
    }
    const std::int64_t width = std::max(window.width, 1);
    const std::int64_t needed = std::min<std::int64_t>(width, kGrabWidth);
    return std::ranges::any_of(screens, [&](const ScreenRect& screen) {
        const std::int64_t shownFrom = std::max<std::int64_t>(window.left, screen.left);
        const std::int64_t shownTo = std::min<std::int64_t>(
            std::int64_t{window.left} + width, std::int64_t{screen.left} + screen.width);
        return window.top >= screen.top &&
               std::int64_t{window.top} + kGrabHeight <= std::int64_t{screen.top} + screen.height &&
               shownTo - shownFrom >= needed;
    });
}

// Whether one screen could show the whole window.
bool FitsOneScreen(int width, int height, const std::vector<ScreenRect>& screens) {
    return screens.empty() || std::ranges::any_of(screens, [&](const ScreenRect& screen) {
               return width <= screen.width && height <= screen.height;
           });
}

void LoadPlacement(ISettingsView& view, const TQuarnIniFile& ini) {
    const std::vector<ScreenRect> screens = view.Screens();
    const int designWidth = view.Width();
    const int designHeight = view.Height();
    const ScreenRect first =
        FirstStartPlace(view.PrimaryScreen(), view.WorkArea(), designWidth, designHeight);
    const int firstLeft = first.left;
    const int firstTop = first.top;

    const auto saved = [&](const char* key) -> std::optional<int> {
        if (!ini.ValueExists(kWindowState, key)) {
            return std::nullopt;
        }
        return ini.ReadInteger(kWindowState, key, -1);
    };
    const int left = saved("Left").value_or(firstLeft);
    const int top = saved("Top").value_or(firstTop);
    // A saved size is used only when the window can show its design at it
    // and one screen can hold it whole; anything else (a size of zero or less,
    // a window reduced to its title bar, millions of pixels, as wide as one
    // screen and as tall as another) gives way to the design size, so that
    // the window cannot vanish for good.
    const WindowSize minimum = view.MinimumSize();
    const auto atLeast = [](std::optional<int> size, int least) {
        return size && *size >= least ? size : std::nullopt;
    };
    std::optional<int> width = atLeast(saved("Width"), minimum.width);
    std::optional<int> height = atLeast(saved("Height"), minimum.height);
    if (!FitsOneScreen(width.value_or(designWidth), height.value_or(designHeight), screens)) {
        width.reset();
        height.reset();
    }

    // A placement saved on a screen that is gone would leave the window out of
    // reach; it starts where a first start puts it instead.
    const ScreenRect wanted{left, top, width.value_or(designWidth), height.value_or(designHeight)};
    if (!GrabbableOnSomeScreen(wanted, screens)) {
        view.SetLeft(firstLeft);
        view.SetTop(firstTop);
        return;
    }
    view.SetLeft(left);
    view.SetTop(top);
    if (width) {
        view.SetWidth(*width);
    }
    if (height) {
        view.SetHeight(*height);
    }
}

// A maximized start restores to the design's place, which a small screen
// may not hold whole (its bottom off the screen, the status line hidden):
// the window then restores where a first start puts it.
void KeepRestoredBoundsOnScreen(ISettingsView& view) {
    const ScreenRect restored{view.Left(), view.Top(), view.Width(), view.Height()};
    const std::vector<ScreenRect> screens = view.Screens();
    const auto holds = [&restored](const ScreenRect& screen) {
        return restored.left >= screen.left && restored.top >= screen.top &&
               std::int64_t{restored.left} + restored.width <=
                   std::int64_t{screen.left} + screen.width &&
               std::int64_t{restored.top} + restored.height <=
                   std::int64_t{screen.top} + screen.height;
    };
    if (screens.empty() || std::ranges::any_of(screens, holds)) {
        return;
    }
    const ScreenRect first =
        FirstStartPlace(view.PrimaryScreen(), view.WorkArea(), restored.width, restored.height);
    view.SetLeft(first.left);
    view.SetTop(first.top);
}

// The keys go into a private draft of the file, which takes the file's place
// in one step once they are all in: a save cut short leaves the old file
// whole, never old and new keys mixed, and two programs saving at once each
// have their own draft. The values take the file's form as TQuarnIniFile
// writes them.
class SaveDraft {
  public:
    explicit SaveDraft(const std::string& path) : draft_(path) {}

    void WriteString(std::string_view section, std::string_view key, std::string_view value) {
        draft_.WriteString(section, key, value);
    }
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
        WriteString(section, key, IniIntegerText(value));
    }
    void WriteBool(std::string_view section, std::string_view key, bool value) {
        WriteString(section, key, IniBoolText(value));
    }
    bool Replace() { return draft_.Commit(); }

  private:
    ProfileDraft draft_;
};

void WriteKeys(const ISettingsView& view, const TMySimpleTimer& ticker, SaveDraft& ini) {
    // A maximized window keeps the last normal placement in the file.
    if (!view.Maximized()) {
        ini.WriteInteger(kWindowState, "Left", view.Left());
        ini.WriteInteger(kWindowState, "Top", view.Top());
        ini.WriteInteger(kWindowState, "Width", view.Width());
        ini.WriteInteger(kWindowState, "Height", view.Height());
    }
    ini.WriteBool(kWindowState, "Maximized", view.Maximized());
    ini.WriteInteger(kUser, "spnTime", IntervalFieldValue(view.IntervalText()));
    ini.WriteString(kUser, "edtPath", view.Target());
    ini.WriteBool(kUser, "RunOnce", view.RunOnce());
    ini.WriteBool(kUser, "MakeNoise", view.MakeNoise());
    ini.WriteBool(kTimer, "Enabled", ticker.Enabled());
}

}  // namespace

ScreenRect FirstStartPlace(const ScreenRect& screen, const ScreenRect& workArea, int width,
                           int height) {
    const std::int64_t screenRight = std::int64_t{screen.left} + screen.width;
    const std::int64_t screenBottom = std::int64_t{screen.top} + screen.height;
    const std::int64_t workRight = std::int64_t{workArea.left} + workArea.width;
    const std::int64_t workBottom = std::int64_t{workArea.top} + workArea.height;
    const bool onScreen = workArea.width > 0 && workArea.height > 0 &&
                          workArea.left >= screen.left && workArea.top >= screen.top &&
                          workRight <= screenRight && workBottom <= screenBottom;
    const ScreenRect work = onScreen ? workArea : screen;
    const std::int64_t right = std::int64_t{work.left} + work.width;
    const std::int64_t bottom = std::int64_t{work.top} + work.height < screenBottom
                                    ? std::int64_t{work.top} + work.height
                                    : screenBottom - kFirstStartBottomMargin;
    const auto clampToInt = [](std::int64_t value) {
        return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                         std::numeric_limits<int>::max()));
    };
    return {clampToInt(std::max<std::int64_t>(right - width, work.left)),
            clampToInt(std::max<std::int64_t>(bottom - height, work.top)), width, height};
}

std::string SettingsFilePath() {
    const std::string folder = ProgramFolder();
    if (FolderIsWritable(folder)) {
        return folder + kSettingsFileName;
    }
    return UserConfigFolder() + kSettingsFileName;
}

void LoadSettings(ISettingsView& view, TMySimpleTimer& ticker, const std::string& path,
                  const std::string& defaultTarget) {
    LoadSettings(view, ticker, path, TDefaultTarget([&defaultTarget] { return defaultTarget; }));
}

void LoadSettings(ISettingsView& view, TMySimpleTimer& ticker, const std::string& path,
                  const TDefaultTarget& defaultTarget) {
    const TQuarnIniFile ini(path);
    if (ini.ReadBool(kWindowState, "Maximized", false)) {
        KeepRestoredBoundsOnScreen(view);
        view.SetMaximized();
    }
    if (!view.Maximized()) {
        LoadPlacement(view, ini);
    }
    view.SetInterval(ini.ReadInteger(kUser, "spnTime", kIntervalDefault));
    // A value read from the file never holds a line break, so this fallback
    // tells a missing target from an empty one; only then is the default
    // looked for.
    constexpr std::string_view kNoTarget = "\n";
    const std::string target = ini.ReadString(kUser, "edtPath", kNoTarget);
    view.SetTarget(target == kNoTarget ? defaultTarget() : target);
    view.SetRunOnce(ini.ReadBool(kUser, "RunOnce", false));
    view.SetMakeNoise(ini.ReadBool(kUser, "MakeNoise", true));
    ticker.SetEnabled(ini.ReadBool(kTimer, "Enabled", true));
}

void LoadSettings(ISettingsView& view, TMySimpleTimer& ticker, const std::string& defaultTarget) {
    LoadSettings(view, ticker, TDefaultTarget([&defaultTarget] { return defaultTarget; }));
}

void LoadSettings(ISettingsView& view, TMySimpleTimer& ticker,
                  const TDefaultTarget& defaultTarget) {
    // Relative targets such as a bare program name resolve against the
    // program's folder; if it cannot be entered, the current one serves.
    SetCurrentFolder(ProgramFolder());
    LoadSettings(view, ticker, SettingsFilePath(), defaultTarget);
}

void SaveSettings(const ISettingsView& view, const TMySimpleTimer& ticker,
                  const std::string& path) {
    // Saves cut short by a kill or a power cut leave their copies behind;
    // each save clears away those of earlier ones.
    RemoveProfileLeftovers(path);
    SaveDraft draft(path);
    WriteKeys(view, ticker, draft);
    if (!draft.Replace()) {
        throw ProfileWriteError(path);
    }
}

void SaveSettings(const ISettingsView& view, const TMySimpleTimer& ticker) {
    const std::string path = SettingsFilePath();
    // The user's configuration folder may not exist yet. If it cannot be made,
    // the first write reports the failure.
    MakeFolderOf(path);
    SaveSettings(view, ticker, path);
}

}  // namespace zephrant
