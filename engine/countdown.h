#pragma once

// The countdown controller: counts the ticker's seconds against the interval
// in the window, opens the target when it is used up, and writes the
// countdown into the status line and the title. It talks to the window only
// through ICountdownView and to the system only through ICountdownServices.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/my_simple_timer.h"
#include "support/platform.h"

namespace zephrant {

// 24-bit colours in 0x00BBGGRR order.
using TColor = std::uint32_t;
inline constexpr TColor kIntervalRunningColour = 0xC6E7C6;
inline constexpr TColor kIntervalStoppedColour = 0x808080;
inline constexpr TColor kTargetFieldColour = 0xD2D9D5;
inline constexpr TColor kTooltipColour = 0xC0C090;
// Text on those backgrounds: the design's dark window text, whatever the
// desktop's own text colour, which a dark or high-contrast scheme makes light.
inline constexpr TColor kFixedBackgroundTextColour = 0x000000;

inline constexpr std::int32_t kIntervalMin = 3;
inline constexpr std::int32_t kIntervalMax = 10'000'000;
inline constexpr std::int32_t kIntervalDefault = 60;

inline constexpr const char* kCountdownPrefix = "Countdown in: ";
inline constexpr const char* kTimerDisabledText = "Timer disabled!";
inline constexpr const char* kTitlePrefix = "[Quarn Zephrant]      ";
inline constexpr const char* kFileMayNotExistText = "File may not exist!";

// Ticks counted since the countdown last began.
extern std::int32_t ElapsedSeconds;

class ICountdownView {
  public:
    virtual ~ICountdownView() = default;
    virtual std::string IntervalText() const = 0;
    virtual std::string Target() const = 0;
    virtual bool RunOnce() const = 0;
    virtual bool MakeNoise() const = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetCaption(const std::string& text) = 0;
    virtual void SetIntervalColour(TColor colour) = 0;
    // Brings the window back from the tray to the foreground.
    virtual void ShowMainWindow() = 0;
    // Sends the window to the tray; nothing when it is there already.
    virtual void MinimizeApplication() = 0;
};

class ICountdownServices {
  public:
    virtual ~ICountdownServices() = default;
    virtual bool OpenTarget(const std::string& target) = 0;
    virtual void BeepTone(int frequency, int durationMs) = 0;
    // After the alarm's last tone: the tones are over until the next alarm.
    virtual void EndTones() = 0;
    virtual bool FileExists(const std::string& path) = 0;
};

// ICountdownServices over the real platform routines. ownVariables name the
// variables the program set for its own use, which targets do not inherit.
class PlatformServices final : public ICountdownServices {
  public:
    explicit PlatformServices(std::vector<std::string> ownVariables = {})
        : ownVariables_(std::move(ownVariables)) {}

    bool OpenTarget(const std::string& target) override;
    // The alarm's tones share one connection to the sound server.
    void BeepTone(int frequency, int durationMs) override;
    void EndTones() override;
    bool FileExists(const std::string& path) override;

  private:
    std::vector<std::string> ownVariables_;
    TonePlayer tones_;
};

// The interval the field's text stands for: its integer value, 3 when the text
// is not an integer, and never outside 3..10,000,000, so a half-typed 0 cannot
// open the target on every tick.
std::int32_t IntervalFromText(const std::string& text);

// The interval as the field itself reads it (not an integer reads as 3, other
// values as typed); this is what the settings file stores.
std::int32_t IntervalFieldValue(const std::string& text);

// "Countdown in: <d>d:<h>h:<m>m:<s>s" for a remaining time in seconds.
std::string CountdownText(std::int32_t remainingSeconds);

class TCountdownController {
  public:
    // Clears ElapsedSeconds and creates the one-second ticker, stopped.
    TCountdownController(ICountdownView& view, ICountdownServices& services);
    // Destroys the ticker; a running one notifies its stop first.
    ~TCountdownController();
    TCountdownController(const TCountdownController&) = delete;
    TCountdownController& operator=(const TCountdownController&) = delete;

    void TimerTick();
    void TimeIsUp();
    void TimerStateChanged();
    void ShowCountdown();

    void Start();
    void Stop();
    void Reset();
    void IntervalChanged();
    void ExecuteNow();

    TMySimpleTimer& Ticker() { return ticker_; }

  private:
    std::int32_t Interval() const;

    ICountdownView& view_;
    ICountdownServices& services_;
    // Last member: destroyed first, while the view can still take its final
    // state-change notification.
    TMySimpleTimer ticker_;
};

}  // namespace zephrant
