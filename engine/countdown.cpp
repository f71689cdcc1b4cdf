#include "engine/countdown.h"

#include <algorithm>

#include "support/integer_text.h"
#include "support/platform.h"

namespace zephrant {

// Shared by the whole process, not held per controller: constructing another controller sets it
// back to zero.
std::int32_t ElapsedSeconds = 0;

namespace {
constexpr int kTickMs = 1000;

struct Tone {
    int frequency;
    int durationMs;
};
// One pass lasts 30 + 40 + 25 + 40 = 135 ms of tone; TimeIsUp plays it twice, 270 ms.
constexpr Tone kAlarm[] = {{1000, 30}, {1200, 40}, {890, 25}, {760, 40}};
}  // namespace

bool PlatformServices::OpenTarget(const std::string& target) {
    // The qualified name picks the free function; unqualified, the call would look up this class's
    // own member.
    return zephrant::OpenTarget(target, ownVariables_);
}

void PlatformServices::BeepTone(int frequency, int durationMs) {
    tones_.Play(frequency, durationMs);
}

void PlatformServices::EndTones() {
    tones_.Finish();
}

bool PlatformServices::FileExists(const std::string& path) {
    return zephrant::FileExists(path);
}

std::int32_t IntervalFieldValue(const std::string& text) {
    return IntegerTextOr(text, kIntervalMin);
}

std::int32_t IntervalFromText(const std::string& text) {
    return std::clamp(IntervalFieldValue(text), kIntervalMin, kIntervalMax);
}

std::string CountdownText(std::int32_t remaining) {
    // Signed divisions truncate towards zero, so a negative time shows
    // negative parts.
    const std::int32_t days = remaining / 86400;
    // For 93784: 1 day leaves 7384, 2 hours leave 184, 3 minutes leave 4, giving "1d:2h:3m:4s".
    std::int32_t rest = remaining - days * 86400;
    const std::int32_t hours = rest / 3600;
    rest -= hours * 3600;
    const std::int32_t minutes = rest / 60;
    const std::int32_t seconds = rest - minutes * 60;
    return kCountdownPrefix + std::to_string(days) + "d:" + std::to_string(hours) +
           "h:" + std::to_string(minutes) + "m:" + std::to_string(seconds) + "s";
}

TCountdownController::TCountdownController(ICountdownView& view, ICountdownServices& services)
    : view_(view), services_(services), ticker_(kTickMs, [this](TMySimpleTimer&) { TimerTick(); }) {
    ElapsedSeconds = 0;
    // Both callbacks capture this, so the controller must stay at one address for the ticker's
    // life.
    ticker_.OnStateChange = [this](TMySimpleTimer&) { TimerStateChanged(); };
}

TCountdownController::~TCountdownController() = default;

std::int32_t TCountdownController::Interval() const {
    return IntervalFromText(view_.IntervalText());
}

void TCountdownController::TimerTick() {
    ++ElapsedSeconds;
    // With an interval of 3, the counts 1 and 2 pass and 3 fires. Less-or-equal also covers an
    // interval shortened below the count already reached, which then fires on the next tick.
    if (Interval() <= ElapsedSeconds) {
        TimeIsUp();
    }
    ShowCountdown();
}

void TCountdownController::TimeIsUp() {
    ElapsedSeconds = 0;
    if (view_.MakeNoise()) {
        for (int round = 0; round < 2; ++round) {
            for (const Tone& tone : kAlarm) {
                services_.BeepTone(tone.frequency, tone.durationMs);
            }
        }
        services_.EndTones();
    }
    if (!services_.FileExists(view_.Target())) {
        view_.SetStatusText(kFileMayNotExistText);
    }
    services_.OpenTarget(view_.Target());
    if (view_.RunOnce()) {
        ticker_.SetEnabled(false);
    }
    if (view_.MakeNoise()) {
        view_.ShowMainWindow();
    }
    view_.MinimizeApplication();
}

void TCountdownController::TimerStateChanged() {
    view_.SetIntervalColour(ticker_.Enabled() ? kIntervalRunningColour : kIntervalStoppedColour);
    ShowCountdown();
}

void TCountdownController::ShowCountdown() {
    // Both operands are within 0..10,000,000, so the difference cannot overflow.
    const std::string text = CountdownText(Interval() - ElapsedSeconds);
    // The caption carries the countdown even while the ticker is stopped; only the status line
    // switches to the disabled text.
    view_.SetStatusText(ticker_.Enabled() ? text : std::string(kTimerDisabledText));
    view_.SetCaption(kTitlePrefix + text);
}

void TCountdownController::Start() {
    ticker_.SetEnabled(true);
}

void TCountdownController::Stop() {
    ElapsedSeconds = 0;
    ticker_.SetEnabled(false);
}

void TCountdownController::Reset() {
    // A stopped ticker stays stopped: Restart then does nothing, and only the count is cleared.
    ElapsedSeconds = 0;
    ticker_.Restart();
}

void TCountdownController::IntervalChanged() {
    Reset();
}

void TCountdownController::ExecuteNow() {
    // Resetting before the launch gives a running countdown a full interval from this moment.
    Reset();
    services_.OpenTarget(view_.Target());
    view_.MinimizeApplication();
}

}  // namespace zephrant
