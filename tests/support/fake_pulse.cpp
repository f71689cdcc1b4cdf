// Stands in for libpulse (found first through LD_LIBRARY_PATH) in the tone
// probe: a main loop that only counts its iterations, a server that accepts
// everything, and a log of the connections, the stream's format and buffer,
// the samples and the calls in the file named by ZEPHRANT_FAKE_PULSE_LOG.
// ZEPHRANT_FAKE_PULSE_REFUSE makes the server refuse the connection, as when
// none runs; ZEPHRANT_FAKE_PULSE_STALL makes it never answer, each poll then
// sleeping for its whole timeout. Built with ZEPHRANT_FAKE_PULSE_WITHOUT_DRAIN
// it lacks one function the tones need.

#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>
#include <pulse/stream.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

struct pa_mainloop {
    int timeoutUs = -1;
    pa_mainloop_api api{};
};

struct pa_context {
    std::FILE* log = nullptr;
    pa_context_state_t state = PA_CONTEXT_UNCONNECTED;
};

struct pa_stream {
    pa_context* context = nullptr;
    pa_stream_state_t state = PA_STREAM_UNCONNECTED;
};

struct pa_operation {
    bool used = false;
    pa_operation_state_t state = PA_OPERATION_RUNNING;
};

namespace {

bool Stalled() {
    return std::getenv("ZEPHRANT_FAKE_PULSE_STALL") != nullptr;
}

// The library's own objects: the tones use one of each at a time, and a few
// operations. A server that answers at once has answered them all by the
// next dispatch.
struct Objects {
    pa_mainloop mainloop;
    pa_context context;
    pa_stream stream;
    std::array<pa_operation, 16> operations;
};

Objects& Library() {
    static Objects objects;
    return objects;
}

pa_operation* NewOperation() {
    for (pa_operation& operation : Library().operations) {
        if (!operation.used) {
            operation = pa_operation{true, PA_OPERATION_RUNNING};
            return &operation;
        }
    }
    return nullptr;
}

}  // namespace

extern "C" {

pa_mainloop* pa_mainloop_new() {
    Library().mainloop = pa_mainloop{};
    return &Library().mainloop;
}
pa_mainloop_api* pa_mainloop_get_api(pa_mainloop* m) {
    return &m->api;
}
int pa_mainloop_prepare(pa_mainloop* m, int timeout) {
    m->timeoutUs = timeout;
    return 0;
}
int pa_mainloop_poll(pa_mainloop* m) {
    if (Stalled() && m->timeoutUs > 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(m->timeoutUs));
    }
    return 0;
}
int pa_mainloop_dispatch(pa_mainloop*) {
    if (Stalled()) {
        return 0;
    }
    Objects& objects = Library();
    if (objects.context.state == PA_CONTEXT_CONNECTING) {
        objects.context.state = PA_CONTEXT_READY;
    }
    if (objects.stream.state == PA_STREAM_CREATING) {
        objects.stream.state = PA_STREAM_READY;
    }
    for (pa_operation& operation : objects.operations) {
        if (operation.used) {
            operation.state = PA_OPERATION_DONE;
        }
    }
    return 1;
}
void pa_mainloop_free(pa_mainloop*) {}

pa_context* pa_context_new(pa_mainloop_api*, const char*) {
    Library().context = pa_context{};
    return &Library().context;
}
int pa_context_connect(pa_context* c, const char*, pa_context_flags_t flags, const pa_spawn_api*) {
    const char* path = std::getenv("ZEPHRANT_FAKE_PULSE_LOG");
    c->log = path != nullptr ? std::fopen(path, "a") : nullptr;
    if (c->log == nullptr || std::getenv("ZEPHRANT_FAKE_PULSE_REFUSE") != nullptr) {
        if (c->log != nullptr) {
            std::fputs("refused\n", c->log);
        }
        c->state = PA_CONTEXT_FAILED;
        return 0;
    }
    std::fprintf(c->log, "connect %s\n",
                 (flags & PA_CONTEXT_NOAUTOSPAWN) != 0 ? "noautospawn" : "autospawn");
    c->state = PA_CONTEXT_CONNECTING;
    return 0;
}
pa_context_state_t pa_context_get_state(const pa_context* c) {
    return c->state;
}
void pa_context_disconnect(pa_context* c) {
    if (c->log != nullptr) {
        std::fputs("disconnect\n", c->log);
    }
    c->state = PA_CONTEXT_TERMINATED;
}
void pa_context_unref(pa_context* c) {
    if (c->log != nullptr) {
        std::fclose(c->log);
    }
    c->log = nullptr;
}

pa_stream* pa_stream_new(pa_context* c, const char*, const pa_sample_spec* spec,
                         const pa_channel_map*) {
    std::fprintf(c->log, "new %d %u %u\n", static_cast<int>(spec->format), spec->rate,
                 spec->channels);
    Library().stream = pa_stream{c, PA_STREAM_UNCONNECTED};
    return &Library().stream;
}
int pa_stream_connect_playback(pa_stream* s, const char*, const pa_buffer_attr* attr,
                               pa_stream_flags_t flags, const pa_cvolume*, pa_stream*) {
    std::fprintf(s->context->log, "playback %u %s\n", attr != nullptr ? attr->tlength : 0u,
                 (flags & PA_STREAM_ADJUST_LATENCY) != 0 ? "adjust" : "default");
    s->state = PA_STREAM_CREATING;
    return 0;
}
pa_stream_state_t pa_stream_get_state(const pa_stream* s) {
    return s->state;
}
int pa_stream_write(pa_stream* s, const void* data, size_t bytes, pa_free_cb_t, int64_t,
                    pa_seek_mode_t) {
    const auto* samples = static_cast<const short*>(data);
    for (size_t i = 0; i < bytes / sizeof(short); ++i) {
        std::fprintf(s->context->log, "%d\n", samples[i]);
    }
    return 0;
}

#ifndef ZEPHRANT_FAKE_PULSE_WITHOUT_DRAIN
pa_operation* pa_stream_drain(pa_stream* s, pa_stream_success_cb_t, void*) {
    std::fputs("drain\n", s->context->log);
    return NewOperation();
}
#endif
pa_operation* pa_stream_update_timing_info(pa_stream*, pa_stream_success_cb_t, void*) {
    return NewOperation();
}
int pa_stream_disconnect(pa_stream* s) {
    s->state = PA_STREAM_TERMINATED;
    return 0;
}
void pa_stream_unref(pa_stream*) {}

pa_operation_state_t pa_operation_get_state(const pa_operation* o) {
    return o->state;
}
void pa_operation_unref(pa_operation* o) {
    o->used = false;
}

}  // extern "C"
