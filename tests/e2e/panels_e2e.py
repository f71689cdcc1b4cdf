"""End-to-end checks of the real zephrant executable on the X11 desktops
with panels of their own: MATE, LXQt, Cinnamon, Budgie and KDE Plasma on
X11 (desktops.mate, lxqt, cinnamon, budgie, plasma_x11).

Every desktop runs the same table of cases, named DESKTOP_CASE; each case
gets a desktop of its own on Xvfb, run as an unprivileged user, as does the
program. A StatusNotifierItem tray is driven as its panel drives it (an
Activate for each left click, SecondaryActivate for the middle one, the
menu over DBusMenu); Budgie's XEmbed tray with pointer clicks on the icon.

Usage: python3 -m e2e.panels_e2e --exe PATH [--case NAME ...] [--shots DIR] [--keep] | --list
"""

import os
import select
import signal
import sys
import time

from desktops import cases
from desktops.budgie import BudgieSession
from desktops.cinnamon import CinnamonSession
from desktops.common import SCREEN, Failure, check
from desktops.lxqt import LxqtSession
from desktops.mate import MateSession
from desktops.plasma_x11 import PlasmaX11Session
from desktops.session import ABOUT_CENTRE, BROWSE_CENTRE, wait_for
from e2e.zephrant_e2e import (PLACE, SKIP_HINTS, check_owned, check_restarts,
                              check_tray_cycles, dialog_of, write_place)

DESKTOPS = {
    "mate": MateSession,
    "lxqt": LxqtSession,
    "cinnamon": CinnamonSession,
    "budgie": BudgieSession,
    "plasmax11": PlasmaX11Session,
}
# Room that the first start leaves below the window where a desktop
# reserves nothing at the bottom.
BOTTOM_GAP = 30
CYCLES = 3
# Mutter (Budgie) offers no minimize for a window kept off the task lists:
# its title bar has no minimize button and it ignores a request to iconify
# (Muffin, Cinnamon's, shows no button either but honours the request).
NOT_ON = {"minimize_restore": {"budgie"}}


def write_defaults(s):
    s.write_settings(spnTime=600, edtPath=s.target, RunOnce=0, MakeNoise=0, Enabled=1)


def check_skip_hints(s, when):
    """The window manager holds the skip hints once a shown window has
    settled (Muffin and KWin write the state anew as they map a window)."""
    wait_for(lambda: SKIP_HINTS <= s.wm_state(), 0.5, f"the skip hints {when}")


def is_mapped(s):
    """Whether the main window is mapped; None while a window manager
    reframes it (xwininfo then fails on the frame it walks)."""
    try:
        return s.mapped()
    except Failure:
        return None


def desktop_name(s):
    return type(s).__name__.removesuffix("Session").lower()


def case_first_start(s, shots):
    """No settings.ini: the frame sits in the bottom right corner of the work
    area, wholly inside it, above the panel; out of the task lists."""
    s.start()
    frame = wait_for(s.settled_frame, 5, "the window to settle")
    if shots:
        path = os.path.join(shots, f"{desktop_name(s)}_first_start.png")
        s.desktop.screenshot(path)
        print(f"screenshot: {path}", flush=True)
    x, y, w, h = frame
    ax, ay, aw, ah = s.desktop.workarea
    bottom = ay + ah if ay + ah < SCREEN[1] else SCREEN[1] - BOTTOM_GAP
    check((x + w, y + h) == (ax + aw, bottom),
          f"frame {frame}: bottom right at {(x + w, y + h)}, expected {(ax + aw, bottom)} "
          f"(work area {s.desktop.workarea})")
    check(x >= ax and y >= ay, f"frame {frame} leaves the work area {s.desktop.workarea}")
    check_skip_hints(s, "at the first start")


def case_restarts(s, shots):
    """Five restarts show the frame at the saved place and save it again."""
    check_restarts(s)


def case_tray_cycles(s, shots):
    """Hides and shows from the tray keep the frame to the pixel; the window
    stays out of the task lists."""
    check_tray_cycles(s)


def case_minimize_restore(s, shots):
    """A minimize asked of the window manager (what its title bar's button
    does, where it shows one), then a click on the tray icon, brings the
    frame back to the pixel, every time; the place saved at the end is the
    one read."""
    write_place(s)
    s.start()
    frame = wait_for(s.settled_frame, 5, "the window to settle")
    for cycle in range(1, CYCLES + 1):
        s.xdo("windowminimize", s.window)
        wait_for(lambda: is_mapped(s) is False, 3, f"minimize {cycle} to hide the window")
        time.sleep(0.3)
        s.click_tray(1)
        wait_for(lambda: is_mapped(s), 3, f"a tray click to restore the window ({cycle})")
        shown = wait_for(s.settled_frame, 5, "the window to settle")
        check(shown == frame, f"minimize and restore {cycle}: frame {shown}, before {frame}")
        check_skip_hints(s, f"after restore {cycle}")
    s.process.send_signal(signal.SIGTERM)
    check(s.wait_exit() == 0, f"exit status {s.process.returncode} after SIGTERM")
    check(s.saved_place() == PLACE, f"saved {s.saved_place()}, read {PLACE}")


def case_tray(s, shots):
    """The tray: a middle click hides and shows at once; a double click opens
    the target once and leaves the window hidden; the menu's Run opens the
    target and its Exit ends the program, saving."""
    write_defaults(s)
    s.start()
    for shown in (False, True):
        # Qt makes a second press within the double-click time a double
        # click, which for the middle button on an XEmbed icon it drops.
        time.sleep(0.6)
        s.click_tray(1, button=2)
        wait_for(lambda: s.mapped() == shown, 3,
                 f"a middle click to {'show' if shown else 'hide'} the window")
    check_skip_hints(s, "after a middle click showed the window")
    s.click_tray(2)
    s.wait_launches(1, 5)
    wait_for(lambda: not s.mapped(), 3, "the window to hide after the double click")
    time.sleep(1)  # past the double-click time: a stray single click would show it
    check(len(s.launches()) == 1 and not s.mapped(),
          f"after a double click: {len(s.launches())} launches, shown {s.mapped()}")
    s.menu_click("Run")
    s.wait_launches(2, 5)
    s.menu_click("Exit")
    check(s.wait_exit() == 0, f"exit status {s.process.returncode} after Exit")
    s.expect_settings({("user", "spntime"): "600", ("user", "edtpath"): s.target})


def open_by_click(s, centre, opened, what, tries=3):
    """Clicks a button of the window until what it opens is there. A loaded
    window manager may drop a click (Muffin does while it is busy); a second
    click cannot open a second box, as the first one is modal."""
    for attempt in range(1, tries + 1):
        s.click_client(*centre)
        try:
            return wait_for(opened, 4, what)
        except Failure:
            if attempt == tries:
                raise
    return None


def case_dialogs_and_close(s, shots):
    """About and Browse open as the window's own transients, out of the task
    lists; then the close box ends the program, and the time from the close
    request to the process's end is printed."""
    write_defaults(s)
    s.start()
    wait_for(s.settled_frame, 5, "the window to settle")  # Muffin takes clicks only then
    for centre, title, what in ((ABOUT_CENTRE, "^zephrant$", "the About box"),
                                (BROWSE_CENTRE, r"^Choose a file\.\.\.$", "the Browse dialog")):
        dialog = open_by_click(s, centre, lambda: dialog_of(s, title), what)
        check_owned(s, what, dialog, s.window)
        s.xdo("windowactivate", "--sync", dialog, check=False)
        s.xdo("key", "Escape")
        wait_for(lambda: not dialog_of(s, title), 5, f"{what} to close")
    # A pidfd turns readable the moment the process ends: Popen.wait's
    # polling would round the figure up by as much as 50 ms.
    ended = os.pidfd_open(s.process.pid)
    try:
        began = time.monotonic()
        s.close_window()
        readable, _, _ = select.select([ended], [], [], 10)
        took = (time.monotonic() - began) * 1000
    finally:
        os.close(ended)
    check(readable, "the program still runs 10 s after the close box")
    status = s.wait_exit()
    check(status == 0, f"exit status {status} after the close box")
    print(f"close to exit on {desktop_name(s)}: {took:.0f} ms", flush=True)


TABLE = {
    "first_start": case_first_start,
    "restarts": case_restarts,
    "tray_cycles": case_tray_cycles,
    "minimize_restore": case_minimize_restore,
    "tray": case_tray,
    "dialogs_and_close": case_dialogs_and_close,
}
CASES = {f"{desktop}_{name}": case for desktop in DESKTOPS for name, case in TABLE.items()
         if desktop not in NOT_ON.get(name, ())}

TOOLS = ["Xvfb", "xdotool", "xprop", "xwininfo", "xwd", "wmctrl", "dbus-run-session",
         "dbus-daemon", "dbus-send", "dbus-update-activation-environment", "marco", "mate-panel",
         "openbox", "lxqt-panel", "cinnamon", "budgie-wm", "budgie-panel", "kwin_x11",
         "plasmashell", "kded5"]


def new_session(exe, name):
    return DESKTOPS[name.split("_", 1)[0]](exe, name)


if __name__ == "__main__":
    sys.exit(cases.main(__doc__, CASES, TOOLS, new_session, shots=True,
                        logs=("zephrant.log", "marco.log", "mate-panel.log", "openbox.log",
                              "lxqt-panel.log", "cinnamon.log", "budgie-wm.log",
                              "budgie-panel.log", "kwin.log", "plasmashell.log")))
