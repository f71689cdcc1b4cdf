// A speaker tone played as a sine wave through the sound server. The sound
// library is loaded with the first tone: many users never hear one.

#include <pulse/simple.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>

#include "support/platform.h"
#include "support/posix/shared_library.h"

namespace zephrant {

namespace {

constexpr std::uint32_t kSampleRate = 44100;
constexpr double kAmplitude = 0.4 * 32767;
// Ramps at both ends keep the speaker from clicking.
constexpr std::int64_t kFadeSamples = kSampleRate * 5 / 1000;
constexpr std::size_t kChunkSamples = 2048;

// The functions of libpulse-simple that a tone needs.
struct PulseSimple {
    static constexpr const char* kFileName = "libpulse-simple.so.0";

    decltype(&pa_simple_new) newStream = nullptr;
    decltype(&pa_simple_write) write = nullptr;
    decltype(&pa_simple_drain) drain = nullptr;
    decltype(&pa_simple_free) freeStream = nullptr;

    bool Resolve(const SharedLibrary& library) {
        return library.Resolve("pa_simple_new", newStream) &&
               library.Resolve("pa_simple_write", write) &&
               library.Resolve("pa_simple_drain", drain) &&
               library.Resolve("pa_simple_free", freeStream);
    }
};

class PlaybackStream {
  public:
    explicit PlaybackStream(const PulseSimple& pulse) : pulse_(pulse) {
        const pa_sample_spec spec{PA_SAMPLE_S16NE, kSampleRate, 1};
        stream_ = pulse_.newStream(nullptr, "zephrant", PA_STREAM_PLAYBACK, nullptr, "tone", &spec,
                                   nullptr, nullptr, nullptr);
    }
    ~PlaybackStream() {
        if (stream_ != nullptr) {
            pulse_.freeStream(stream_);
        }
    }
    PlaybackStream(const PlaybackStream&) = delete;
    PlaybackStream& operator=(const PlaybackStream&) = delete;

    bool IsOpen() const { return stream_ != nullptr; }
    bool Write(const std::int16_t* samples, std::size_t count) {
        return pulse_.write(stream_, samples, count * sizeof *samples, nullptr) == 0;
    }
    void Drain() { pulse_.drain(stream_, nullptr); }

  private:
    const PulseSimple& pulse_;
    pa_simple* stream_ = nullptr;
};

double Envelope(std::int64_t index, std::int64_t total) {
    const std::int64_t fade = std::min(kFadeSamples, total / 2);
    const std::int64_t fromEdge = std::min(index, total - 1 - index);
    return fromEdge >= fade ? 1.0 : static_cast<double>(fromEdge) / static_cast<double>(fade);
}

}  // namespace

void BeepTone(int frequency, int durationMs) {
    if (frequency < 0 || durationMs < 0) {
        throw std::out_of_range("BeepTone: frequency and duration must not be negative");
    }
    if (durationMs == 0) {
        return;
    }
    const PulseSimple* pulse = LoadOnFirstUse<PulseSimple>();
    if (pulse == nullptr) {
        return;  // no sound library: as without a server, nothing to hear
    }
    PlaybackStream stream(*pulse);
    if (!stream.IsOpen()) {
        return;  // no sound server: the tone is simply not heard
    }
    // A frequency the sample rate cannot carry (0 Hz, or from half the rate
    // up) is a rest of the same length rather than an aliased tone.
    const bool audible = frequency > 0 && frequency < static_cast<int>(kSampleRate / 2);
    const double step = 2 * std::numbers::pi * frequency / kSampleRate;
    const std::int64_t total = static_cast<std::int64_t>(durationMs) * kSampleRate / 1000;

    std::array<std::int16_t, kChunkSamples> chunk{};
    for (std::int64_t done = 0; done < total;) {
        const auto count =
            static_cast<std::size_t>(std::min<std::int64_t>(kChunkSamples, total - done));
        for (std::size_t i = 0; i < count; ++i) {
            const std::int64_t index = done + static_cast<std::int64_t>(i);
            const double phase = step * static_cast<double>(index % kSampleRate);
            chunk[i] = audible ? static_cast<std::int16_t>(std::lround(
                                     kAmplitude * Envelope(index, total) * std::sin(phase)))
                               : 0;
        }
        if (!stream.Write(chunk.data(), count)) {
            return;  // the server went away; nothing more to hear
        }
        done += static_cast<std::int64_t>(count);
    }
    stream.Drain();
}

}  // namespace zephrant
