// Stands in for libpulse-simple (found first through LD_LIBRARY_PATH) in the
// tone probe: it records the stream's format, the samples and the calls in
// the file named by ZEPHRANT_FAKE_PULSE_LOG, or refuses to connect when
// ZEPHRANT_FAKE_PULSE_REFUSE is set, as when no sound server runs. Built with
// ZEPHRANT_FAKE_PULSE_WITHOUT_DRAIN it lacks one function the tone needs.

#include <pulse/simple.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The stream handle is the log file itself.
std::FILE* Log(pa_simple* stream) {
    return reinterpret_cast<std::FILE*>(stream);
}

std::FILE* OpenLog() {
    const char* path = std::getenv("ZEPHRANT_FAKE_PULSE_LOG");
    return path != nullptr ? std::fopen(path, "w") : nullptr;
}

}  // namespace

extern "C" {

pa_simple* pa_simple_new(const char*, const char*, pa_stream_direction_t direction, const char*,
                         const char*, const pa_sample_spec* spec, const pa_channel_map*,
                         const pa_buffer_attr*, int* error) {
    std::FILE* log = OpenLog();
    if (log == nullptr || std::getenv("ZEPHRANT_FAKE_PULSE_REFUSE") != nullptr) {
        if (log != nullptr) {
            std::fputs("refused\n", log);
            std::fclose(log);
        }
        if (error != nullptr) {
            *error = 1;
        }
        return nullptr;
    }
    std::fprintf(log, "new %d %d %u %u\n", static_cast<int>(direction),
                 static_cast<int>(spec->format), spec->rate, spec->channels);
    return reinterpret_cast<pa_simple*>(log);
}

int pa_simple_write(pa_simple* stream, const void* data, size_t bytes, int*) {
    const auto* samples = static_cast<const short*>(data);
    for (size_t i = 0; i < bytes / sizeof(short); ++i) {
        std::fprintf(Log(stream), "%d\n", samples[i]);
    }
    return 0;
}

#ifndef ZEPHRANT_FAKE_PULSE_WITHOUT_DRAIN
int pa_simple_drain(pa_simple* stream, int*) {
    std::fputs("drain\n", Log(stream));
    return 0;
}
#endif

void pa_simple_free(pa_simple* stream) {
    std::fputs("free\n", Log(stream));
    std::fclose(Log(stream));
}

}  // extern "C"
