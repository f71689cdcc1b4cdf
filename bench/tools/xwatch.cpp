// Starts a program and reports, from X events, when its main window maps and
// every change of that window's title, with CLOCK_MONOTONIC time stamps in
// nanoseconds:
//   start <ns>            just before the fork
//   pid <pid>
//   mapped <ns> <window>  the first top-level window whose title begins with
//                         the given prefix has been mapped (its MapNotify)
//   title <ns> <text>     a change of that window's _NET_WM_NAME
//   exit <status>         the program ended; xwatch ends too
//
//   xwatch TITLE-PREFIX PROGRAM [ARGUMENT...]
//
// Top-level windows are watched from their CreateNotify on the root window,
// before the window manager can map them, so no map is missed.

#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

long long Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

class Watch {
  public:
    Watch(xcb_connection_t* connection, std::string prefix)
        : connection_(connection), prefix_(std::move(prefix)) {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        netWmName_ = Atom(connection, "_NET_WM_NAME");
        utf8_ = Atom(connection, "UTF8_STRING");
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, screen_->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
    }

    void Handle(xcb_generic_event_t* event) {
        switch (event->response_type & 0x7F) {
            case XCB_CREATE_NOTIFY: {
                const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                if (created->parent == screen_->root && !created->override_redirect) {
                    Follow(created->window);
                }
                break;
            }
            case XCB_MAP_NOTIFY: {
                const auto* mapped = reinterpret_cast<xcb_map_notify_event_t*>(event);
                // Only the window's own notification: a map of a child of
                // the root (a frame) arrives with event == root.
                if (mapped->event == mapped->window) {
                    Mapped(mapped->window, Now());
                }
                break;
            }
            case XCB_PROPERTY_NOTIFY: {
                const auto* changed = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (changed->window == main_ && changed->atom == netWmName_) {
                    std::printf("title %lld %s\n", Now(), Title(main_).c_str());
                    std::fflush(stdout);
                }
                break;
            }
            default:
                break;
        }
    }

  private:
    void Follow(xcb_window_t window) {
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
        // Mapped before we asked to hear of it? Then it counts from now.
        const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, window), nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
            Mapped(window, Now());
        }
    }

    void Mapped(xcb_window_t window, long long when) {
        if (main_ != XCB_WINDOW_NONE) {
            return;
        }
        const std::string title = Title(window);
        if (title.compare(0, prefix_.size(), prefix_) != 0) {
            return;
        }
        main_ = window;
        std::printf("mapped %lld %u\ntitle %lld %s\n", when, window, when, title.c_str());
        std::fflush(stdout);
    }

    std::string Title(xcb_window_t window) {
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, netWmName_, utf8_, 0, 1024),
            nullptr));
        if (!reply) {
            return {};
        }
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    }

    xcb_connection_t* connection_;
    std::string prefix_;
    xcb_screen_t* screen_ = nullptr;
    xcb_atom_t netWmName_ = XCB_ATOM_NONE;
    xcb_atom_t utf8_ = XCB_ATOM_NONE;
    xcb_window_t main_ = XCB_WINDOW_NONE;
};

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TITLE-PREFIX PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "xwatch: cannot open the display\n");
        return 2;
    }
    Watch watch(connection, argv[1]);
    xcb_discard_reply(connection, xcb_get_input_focus(connection).sequence);

    std::printf("start %lld\n", Now());
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    std::printf("pid %d\n", child);
    std::fflush(stdout);

    pollfd display{xcb_get_file_descriptor(connection), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            watch.Handle(event);
            std::free(event);
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::printf("exit %d\n",
                        WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
            break;
        }
        if (xcb_connection_has_error(connection) != 0) {
            break;
        }
        poll(&display, 1, 50);
    }
    xcb_disconnect(connection);
    return 0;
}
