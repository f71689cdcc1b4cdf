/*
 * Follows the owner of the tray selection through XFixes events that arrive on Qt's own X
 * connection. Create finds the screen, subscribes to the selection on its root window, reads the
 * current owner and then builds the object, whose constructor hooks it into Qt's native event
 * stream. From there nativeEventFilter keeps hasOwner_ current and emits Changed, and the
 * destructor undoes both the hook and the subscription.
 */
#include "ui/qt/x11_tray_watch.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <QCoreApplication>
#include <cstdlib>
#include <string>

#include "ui/qt/x11_window.h"
#include "ui/qt/xcb_reply.h"

namespace zephrant {
namespace {

// A tray can also go without a successor, when its window is destroyed or its client disconnects,
// so these two events are needed besides the plain change of owner.
constexpr std::uint32_t kOwnerEvents = XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                       XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                       XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE;

// Counts number down to zero along the list of roots; a number past the last screen gives null.
xcb_screen_t* ScreenNumber(xcb_connection_t* c, int number) {
    auto roots = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (; roots.rem > 0; xcb_screen_next(&roots), --number) {
        if (number == 0) {
            return roots.data;
        }
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<TX11TrayWatch> TX11TrayWatch::Create() {
    xcb_connection_t* c = X11Connection();
    if (c == nullptr) {
        return nullptr;
    }
    // This reply belongs to xcb's cache for the connection and must not be freed, hence no Reply
    // around it.
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (xfixes == nullptr || xfixes->present == 0) {
        return nullptr;
    }
    // The extension answers a client only after it has said which version it speaks.
    const Reply<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 2, 0), nullptr));
    if (!version) {
        return nullptr;
    }
    // The tray of the screen the display names, as the tray itself picks it.
    char* host = nullptr;
    int display = 0;
    int screenNumber = 0;
    // A null name makes xcb read DISPLAY, and a return of zero means it could not be parsed. For
    // ":0.1" the screen is 1 and the selection below is _NET_SYSTEM_TRAY_S1.
    if (xcb_parse_display(nullptr, &host, &display, &screenNumber) == 0) {
        screenNumber = 0;
    }
    std::free(host);
    const xcb_screen_t* screen = ScreenNumber(c, screenNumber);
    if (screen == nullptr) {
        return nullptr;
    }
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber);
    const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
    if (!atom) {
        return nullptr;
    }
    xcb_xfixes_select_selection_input(c, screen->root, atom->atom, kOwnerEvents);
    // Asked after subscribing, so that no change can fall between the two.
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr));
    return std::unique_ptr<TX11TrayWatch>(new TX11TrayWatch(
        xfixes->first_event, screen->root, atom->atom, owner && owner->owner != XCB_WINDOW_NONE));
}

TX11TrayWatch::TX11TrayWatch(std::uint8_t firstEvent, std::uint32_t root, std::uint32_t selection,
                             bool hasOwner)
    : firstEvent_(firstEvent), root_(root), selection_(selection), hasOwner_(hasOwner) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TX11TrayWatch::~TX11TrayWatch() {
    // The application object must still exist here, so the watch has to be destroyed before it.
    QCoreApplication::instance()->removeNativeEventFilter(this);
    if (xcb_connection_t* c = X11Connection()) {
        xcb_xfixes_select_selection_input(c, root_, selection_, 0);
        xcb_flush(c);
    }
}

bool TX11TrayWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked off. The server
    // assigns extension event numbers at run time, hence the offset from firstEvent_.
    if ((event->response_type & 0x7f) != firstEvent_ + XCB_XFIXES_SELECTION_NOTIFY) {
        return false;
    }
    const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
    // Changed also goes out when one tray replaces another and hasOwner_ stays true.
    if (notify->selection == selection_) {
        hasOwner_ = notify->owner != XCB_WINDOW_NONE;
        emit Changed();
    }
    return false;  // Qt may want it too
}

}  // namespace zephrant
