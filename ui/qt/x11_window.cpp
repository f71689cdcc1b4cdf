/*
 * Asks and tells the X server about a window over Qt's own connection, which is borrowed and never
 * closed here. Atom, RootOf and ReadProperty each wait for a reply, while SendToRoot only queues a
 * client message, so its callers flush afterwards. The public functions get the connection from
 * X11Connection first and do nothing, or give a false or empty answer, without one.
 * TFrameExtentsRequest works in two steps: the constructor sends the question, and Await polls
 * FrameExtents until the property appears or the time is up.
 */
#include "ui/qt/x11_window.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "ui/qt/xcb_reply.h"

namespace zephrant {

// Null both before the application object exists and when Qt runs on another platform, where the
// native interface is missing.
xcb_connection_t* X11Connection() {
    if (qGuiApp == nullptr) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

namespace {

// The 0 has the server create an atom that does not exist yet, so XCB_ATOM_NONE comes back only
// when the request itself fails.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    const auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t RootOf(xcb_connection_t* c, xcb_window_t window) {
    const Reply<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    return reply ? reply->root : xcb_window_t{XCB_WINDOW_NONE};
}

// T must be 32 bits wide, as the raw reply is read as an array of T. The limit of 1024 counts
// 32-bit units, so longer lists are cut there. A missing property, another type or another format
// all give an empty list, which callers cannot tell apart.
template <typename T>
std::vector<T> ReadProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                            xcb_atom_t type) {
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr));
    if (!reply || reply->type != type || reply->format != 32) {
        return {};
    }
    const auto* data = static_cast<const T*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: three atoms arrive as 12 bytes, and 12 / 4 gives 3 items.
    return std::vector<T>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

// Sends to the root window with the substructure masks, which is how the window manager gets to
// see a message about a client's window. The event holds five 32-bit values, so data must not be
// longer; values left out stay zero.
void SendToRoot(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type,
                std::initializer_list<std::uint32_t> data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(c, 0, RootOf(c, window),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

struct SkipAtoms {
    xcb_atom_t state;
    xcb_atom_t taskbar;
    xcb_atom_t pager;
};

SkipAtoms InternSkipAtoms(xcb_connection_t* c) {
    return {Atom(c, "_NET_WM_STATE"), Atom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
            Atom(c, "_NET_WM_STATE_SKIP_PAGER")};
}

}  // namespace

bool OnX11() {
    return X11Connection() != nullptr;
}

void SetSkipTaskbar(QWidget& window, bool skip, bool beforeMap) {
    xcb_connection_t* c = X11Connection();
    if (c == nullptr || !window.testAttribute(Qt::WA_WState_Created)) {
        return;  // a window not made yet gets the hints when it is shown
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    const SkipAtoms atoms = InternSkipAtoms(c);
    if (!beforeMap && window.isVisible()) {
        // The window manager owns the state of a managed window.
        constexpr std::uint32_t kRemove = 0;
        constexpr std::uint32_t kAdd = 1;
        constexpr std::uint32_t kFromApplication = 1;
        // One message changes both hints: the action comes first, then the two states, then the
        // source of the request.
        SendToRoot(c, id, atoms.state,
                   {skip ? kAdd : kRemove, atoms.taskbar, atoms.pager, kFromApplication});
    } else {
        // Unmapped: the window manager reads the property when it maps the
        // window, and Qt merges its own states into it.
        auto states = ReadProperty<xcb_atom_t>(c, id, atoms.state, XCB_ATOM_ATOM);
        // Dropping both hints first avoids duplicates when they are added again, and leaves the
        // other states in the property untouched.
        std::erase_if(states, [&](xcb_atom_t a) { return a == atoms.taskbar || a == atoms.pager; });
        if (skip) {
            states.push_back(atoms.taskbar);
            states.push_back(atoms.pager);
        }
        if (states.empty()) {
            xcb_delete_property(c, id, atoms.state);
        } else {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atoms.state, XCB_ATOM_ATOM, 32,
                                static_cast<std::uint32_t>(states.size()), states.data());
        }
    }
    // xcb only buffers requests, so without the flush the change could wait until something else
    // is sent.
    xcb_flush(c);
}

bool HasSkipTaskbar(QWidget& window) {
    xcb_connection_t* c = X11Connection();
    if (c == nullptr || !window.testAttribute(Qt::WA_WState_Created)) {
        return false;
    }
    const SkipAtoms atoms = InternSkipAtoms(c);
    const auto states = ReadProperty<xcb_atom_t>(c, static_cast<xcb_window_t>(window.winId()),
                                                 atoms.state, XCB_ATOM_ATOM);
    // One hint alone does not count, so a window manager that kept just the taskbar hint makes
    // this false.
    const auto has = [&](xcb_atom_t a) { return std::ranges::find(states, a) != states.end(); };
    return has(atoms.taskbar) && has(atoms.pager);
}

std::optional<bool> IsIconic(QWidget& window) {
    xcb_connection_t* c = X11Connection();
    if (c == nullptr) {
        return std::nullopt;
    }
    // A window without a native handle cannot be iconified, so this is a plain no, unlike the
    // missing answer above.
    if (!window.testAttribute(Qt::WA_WState_Created)) {
        return false;
    }
    const xcb_atom_t wmState = Atom(c, "WM_STATE");
    constexpr std::uint32_t kIconicState = 3;
    // The type of the WM_STATE property is the WM_STATE atom itself, hence the same atom twice. A
    // window that the window manager has not taken over has no such property and counts as not
    // iconic.
    const auto state =
        ReadProperty<std::uint32_t>(c, static_cast<xcb_window_t>(window.winId()), wmState, wmState);
    return !state.empty() && state[0] == kIconicState;
}

// Keeps a reference to the window, which must outlive the request. winId() makes the native window
// if there is none yet, so the question can be asked before the window is first shown.
TFrameExtentsRequest::TFrameExtentsRequest(QWidget& window) : window_(window) {
    xcb_connection_t* c = X11Connection();
    if (c == nullptr) {
        return;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_window_t root = RootOf(c, id);
    const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const auto supported =
        ReadProperty<xcb_atom_t>(c, root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    // A window manager that does not list the request would never answer; leaving sent_ false lets
    // Await return at once instead of using up its timeout.
    if (std::ranges::find(supported, request) == supported.end()) {
        return;
    }
    SendToRoot(c, id, request, {});
    xcb_flush(c);
    sent_ = true;
}

std::optional<QMargins> FrameExtents(QWidget& window) {
    xcb_connection_t* c = X11Connection();
    if (c == nullptr || !window.testAttribute(Qt::WA_WState_Created)) {
        return std::nullopt;
    }
    const auto values =
        ReadProperty<std::uint32_t>(c, static_cast<xcb_window_t>(window.winId()),
                                    Atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (values.size() != 4) {
        return std::nullopt;
    }
    // The server counts device pixels and Qt logical ones: at a ratio of 1.5, a top side of 45
    // becomes 30.
    const qreal ratio = window.devicePixelRatioF();
    const auto logical = [ratio](std::uint32_t v) {
        return static_cast<int>(std::lround(v / ratio));
    };
    // The property's order is left, right, top, bottom.
    return QMargins(logical(values[0]), logical(values[2]), logical(values[1]), logical(values[3]));
}

std::optional<QMargins> TFrameExtentsRequest::Await(int timeoutMs) {
    if (!sent_ || X11Connection() == nullptr) {
        return std::nullopt;
    }
    // The window manager answers by setting the property on our window; it
    // usually takes a round trip or two.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The property is checked before the clock, so even a timeout of 0 gets one look. Each look
    // asks the server directly and needs no event loop, but the calling thread is blocked
    // meanwhile.
    do {
        if (std::optional<QMargins> frame = FrameExtents(window_)) {
            return frame;
        }
        // Short naps: the start of the program waits for this answer.
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

}  // namespace zephrant
