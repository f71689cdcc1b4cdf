// Speaker tones played as sine waves through the sound server (PulseAudio, or
// PipeWire's PulseAudio service). The sound library is loaded with the first
// tone: many users never hear one.
//
// The library's own main loop runs on the calling thread, one bounded
// iteration at a time, so that every wait on the server has a deadline: a
// server that stalls or never answers costs the tone's length and a little
// more, not the program's window. A tone is written whole and lasts its own
// length on this clock, once the server has shown that it is alive; only the
// last tone's drain is waited for. The server's drain is no clock: a server
// without a sound card (PulseAudio's null sink) renders its first block of
// two seconds at once and reports the drain only at the end of that block.

#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>
#include <pulse/stream.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <utility>
#include <vector>

#include "support/platform.h"
#include "support/posix/shared_library.h"

namespace zephrant {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kSampleRate = 44100;
constexpr std::uint32_t kBytesPerSample = 2;
constexpr double kAmplitude = 0.4 * 32767;
// Ramps at both ends keep the speaker from clicking.
constexpr std::int64_t kFadeSamples = kSampleRate * 5 / 1000;
// The server's buffer: about one of the alarm's tones, so that a tone is
// heard as soon as it is written and its drain ends soon after it.
constexpr std::uint32_t kTargetBufferMs = 30;
// How much longer than its tone a wait on the server may take: a server on
// a busy machine answers well within it, a stalled one never does.
constexpr auto kGrace = std::chrono::milliseconds(200);
// How long after the last tone's end the server may take to report it
// played; on a sound card or a recorded sink it is a few milliseconds.
constexpr auto kLastDrainGrace = std::chrono::milliseconds(100);

// The functions of libpulse that tones need.
struct Pulse {
    static constexpr const char* kFileName = "libpulse.so.0";

    decltype(&pa_mainloop_new) mainloopNew = nullptr;
    decltype(&pa_mainloop_get_api) mainloopApi = nullptr;
    decltype(&pa_mainloop_prepare) prepare = nullptr;
    decltype(&pa_mainloop_poll) poll = nullptr;
    decltype(&pa_mainloop_dispatch) dispatch = nullptr;
    decltype(&pa_mainloop_free) mainloopFree = nullptr;
    decltype(&pa_context_new) contextNew = nullptr;
    decltype(&pa_context_connect) contextConnect = nullptr;
    decltype(&pa_context_get_state) contextState = nullptr;
    decltype(&pa_context_disconnect) contextDisconnect = nullptr;
    decltype(&pa_context_unref) contextUnref = nullptr;
    decltype(&pa_stream_new) streamNew = nullptr;
    decltype(&pa_stream_connect_playback) streamConnect = nullptr;
    decltype(&pa_stream_get_state) streamState = nullptr;
    decltype(&pa_stream_write) write = nullptr;
    decltype(&pa_stream_drain) drain = nullptr;
    decltype(&pa_stream_update_timing_info) updateTiming = nullptr;
    decltype(&pa_stream_disconnect) streamDisconnect = nullptr;
    decltype(&pa_stream_unref) streamUnref = nullptr;
    decltype(&pa_operation_get_state) operationState = nullptr;
    decltype(&pa_operation_unref) operationUnref = nullptr;

    bool Resolve(const SharedLibrary& library) {
        return library.Resolve("pa_mainloop_new", mainloopNew) &&
               library.Resolve("pa_mainloop_get_api", mainloopApi) &&
               library.Resolve("pa_mainloop_prepare", prepare) &&
               library.Resolve("pa_mainloop_poll", poll) &&
               library.Resolve("pa_mainloop_dispatch", dispatch) &&
               library.Resolve("pa_mainloop_free", mainloopFree) &&
               library.Resolve("pa_context_new", contextNew) &&
               library.Resolve("pa_context_connect", contextConnect) &&
               library.Resolve("pa_context_get_state", contextState) &&
               library.Resolve("pa_context_disconnect", contextDisconnect) &&
               library.Resolve("pa_context_unref", contextUnref) &&
               library.Resolve("pa_stream_new", streamNew) &&
               library.Resolve("pa_stream_connect_playback", streamConnect) &&
               library.Resolve("pa_stream_get_state", streamState) &&
               library.Resolve("pa_stream_write", write) &&
               library.Resolve("pa_stream_drain", drain) &&
               library.Resolve("pa_stream_update_timing_info", updateTiming) &&
               library.Resolve("pa_stream_disconnect", streamDisconnect) &&
               library.Resolve("pa_stream_unref", streamUnref) &&
               library.Resolve("pa_operation_get_state", operationState) &&
               library.Resolve("pa_operation_unref", operationUnref);
    }
};

// How a wait on the server ended.
enum class Outcome { kDone, kWaiting, kFailed };

double Envelope(std::int64_t index, std::int64_t total) {
    const std::int64_t fade = std::min(kFadeSamples, total / 2);
    const std::int64_t fromEdge = std::min(index, total - 1 - index);
    return fromEdge >= fade ? 1.0 : static_cast<double>(fromEdge) / static_cast<double>(fade);
}

std::vector<std::int16_t> Samples(int frequency, int durationMs) {
    // A frequency the sample rate cannot carry (0 Hz, or from half the rate
    // up) is a rest of the same length rather than an aliased tone.
    const bool audible = frequency > 0 && frequency < static_cast<int>(kSampleRate / 2);
    const double step = 2 * std::numbers::pi * frequency / kSampleRate;
    const std::int64_t total = static_cast<std::int64_t>(durationMs) * kSampleRate / 1000;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(total));
    if (audible) {
        for (std::int64_t index = 0; index < total; ++index) {
            const double phase = step * static_cast<double>(index % kSampleRate);
            samples[static_cast<std::size_t>(index)] = static_cast<std::int16_t>(
                std::lround(kAmplitude * Envelope(index, total) * std::sin(phase)));
        }
    }
    return samples;
}

// An operation of the server's, released with it.
class Operation {
  public:
    Operation() = default;
    Operation(const Pulse& pulse, pa_operation* operation)
        : pulse_(&pulse), operation_(operation) {}
    ~Operation() { Release(); }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
    Operation& operator=(Operation&& other) noexcept {
        if (this != &other) {
            Release();
            pulse_ = other.pulse_;
            operation_ = std::exchange(other.operation_, nullptr);
        }
        return *this;
    }

    explicit operator bool() const { return operation_ != nullptr; }
    bool Done() const { return pulse_->operationState(operation_) == PA_OPERATION_DONE; }
    // Cancelled: the connection failed before the answer came.
    bool Failed() const { return pulse_->operationState(operation_) == PA_OPERATION_CANCELLED; }

  private:
    void Release() {
        if (operation_ != nullptr) {
            pulse_->operationUnref(operation_);
            operation_ = nullptr;
        }
    }

    const Pulse* pulse_ = nullptr;
    pa_operation* operation_ = nullptr;
};

}  // namespace

// One connection and one playback stream, driven by the library's main loop
// on this thread.
struct TonePlayer::Connection {
    explicit Connection(const Pulse& pulse) : pulse_(pulse) {}
    ~Connection() {
        if (stream_ != nullptr) {
            pulse_.streamDisconnect(stream_);
            pulse_.streamUnref(stream_);
        }
        if (context_ != nullptr) {
            pulse_.contextDisconnect(context_);
            pulse_.contextUnref(context_);
        }
        if (mainloop_ != nullptr) {
            pulse_.mainloopFree(mainloop_);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects and opens the stream; false when the server refuses, fails or
    // does not answer by deadline.
    bool Open(Clock::time_point deadline) {
        mainloop_ = pulse_.mainloopNew();
        if (mainloop_ == nullptr) {
            return false;
        }
        context_ = pulse_.contextNew(pulse_.mainloopApi(mainloop_), "zephrant");
        // No autospawn: a tone is no reason to start a sound server, which
        // would outlive the program and take longer than the tone.
        if (context_ == nullptr ||
            pulse_.contextConnect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
            !Await(deadline, [this] { return ContextOutcome(); })) {
            return false;
        }
        const pa_sample_spec spec{PA_SAMPLE_S16NE, kSampleRate, 1};
        stream_ = pulse_.streamNew(context_, "tone", &spec, nullptr);
        if (stream_ == nullptr) {
            return false;
        }
        const std::uint32_t target = kSampleRate * kBytesPerSample * kTargetBufferMs / 1000;
        const auto unset = static_cast<std::uint32_t>(-1);
        const pa_buffer_attr attributes{unset, target, unset, unset, unset};
        return pulse_.streamConnect(stream_, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY,
                                    nullptr, nullptr) == 0 &&
               Await(deadline, [this] { return StreamOutcome(); });
    }

    // Writes the samples and waits for their length, by deadline; false when
    // the server fails or has not answered by then.
    bool Play(const std::vector<std::int16_t>& samples, Clock::time_point ends,
              Clock::time_point deadline) {
        // Whole: the server keeps far more than a tone, and room it grants
        // later may come only at the end of its current block. After the
        // last tone, so that a tone still queued is played to its end.
        if (!samples.empty() &&
            pulse_.write(stream_, samples.data(), samples.size() * sizeof samples[0], nullptr, 0,
                         PA_SEEK_RELATIVE) < 0) {
            return false;
        }
        // The drain also starts a tone shorter than the server's prebuffer.
        Operation drain(pulse_, pulse_.drain(stream_, nullptr, nullptr));
        Operation answer(pulse_, pulse_.updateTiming(stream_, nullptr, nullptr));
        if (!drain || !answer) {
            return false;
        }
        lastDrain_ = std::move(drain);
        lastEnds_ = ends;
        return Await(
            deadline,
            [&] {
                if (StreamOutcome() != Outcome::kDone || answer.Failed()) {
                    return Outcome::kFailed;
                }
                return answer.Done() && Clock::now() >= ends ? Outcome::kDone : Outcome::kWaiting;
            },
            ends);
    }

    // Waits, for a short while after the last tone's end, until the server
    // has played what was written: a server without a listener may take
    // seconds, and nobody hears the difference there.
    void Drain() {
        Await(lastEnds_ + kLastDrainGrace, [&] {
            if (StreamOutcome() != Outcome::kDone || lastDrain_.Failed()) {
                return Outcome::kFailed;
            }
            return lastDrain_.Done() ? Outcome::kDone : Outcome::kWaiting;
        });
    }

  private:
    Outcome ContextOutcome() const {
        switch (pulse_.contextState(context_)) {
            case PA_CONTEXT_READY:
                return Outcome::kDone;
            case PA_CONTEXT_FAILED:
            case PA_CONTEXT_TERMINATED:
                return Outcome::kFailed;
            default:
                return Outcome::kWaiting;
        }
    }

    Outcome StreamOutcome() const {
        if (ContextOutcome() == Outcome::kFailed) {
            return Outcome::kFailed;
        }
        switch (pulse_.streamState(stream_)) {
            case PA_STREAM_READY:
                return Outcome::kDone;
            case PA_STREAM_FAILED:
            case PA_STREAM_TERMINATED:
                return Outcome::kFailed;
            default:
                return Outcome::kWaiting;
        }
    }

    // Runs the main loop until check() is done or failed, never past
    // deadline; true when it is done. The loop also wakes at wake, for a
    // check() that the clock can make done.
    template <typename Check>
    bool Await(Clock::time_point deadline, Check check,
               Clock::time_point wake = Clock::time_point::max()) {
        for (;;) {
            const Outcome outcome = check();
            if (outcome != Outcome::kWaiting) {
                return outcome == Outcome::kDone;
            }
            const auto now = Clock::now();
            if (now >= deadline) {
                return false;
            }
            const auto until = wake > now && wake < deadline ? wake : deadline;
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - now);
            if (pulse_.prepare(mainloop_, static_cast<int>(left.count()) + 1) < 0 ||
                pulse_.poll(mainloop_) < 0 || pulse_.dispatch(mainloop_) < 0) {
                return false;
            }
        }
    }

    const Pulse& pulse_;
    pa_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    Operation lastDrain_;
    Clock::time_point lastEnds_;
};

TonePlayer::TonePlayer() = default;
TonePlayer::~TonePlayer() = default;

void TonePlayer::Play(int frequency, int durationMs) {
    if (frequency < 0 || durationMs < 0) {
        throw std::out_of_range("BeepTone: frequency and duration must not be negative");
    }
    if (durationMs == 0 || failed_) {
        return;
    }
    const auto length = std::chrono::milliseconds(durationMs);
    auto deadline = Clock::now() + length + kGrace;
    if (connection_ == nullptr) {
        const Pulse* pulse = LoadOnFirstUse<Pulse>();
        if (pulse == nullptr) {
            failed_ = true;  // no sound library: as without a server, nothing to hear
            return;
        }
        connection_ = std::make_unique<Connection>(*pulse);
        if (!connection_->Open(deadline)) {
            connection_.reset();
            failed_ = true;  // no server, or one that does not answer
            return;
        }
    }
    // The tone's length counts from when it is handed to the server.
    const auto ends = Clock::now() + length;
    if (!connection_->Play(Samples(frequency, durationMs), ends, std::max(deadline, ends))) {
        // The server went away or stalls; the tones after this one would
        // only wait for it again.
        connection_.reset();
        failed_ = true;
    }
}

void TonePlayer::Finish() {
    if (connection_ != nullptr) {
        connection_->Drain();
    }
    connection_.reset();
    failed_ = false;
}

void BeepTone(int frequency, int durationMs) {
    TonePlayer player;
    player.Play(frequency, durationMs);
    // A stream closed before the server has played it loses its end.
    player.Finish();
}

}  // namespace zephrant
