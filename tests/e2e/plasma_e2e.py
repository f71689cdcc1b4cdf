"""End-to-end checks of the real zephrant executable on KDE Plasma.

Each case gets a Plasma desktop of its own (desktops.plasma): KWin on
Wayland with Xwayland, plasmashell's panel and tray, run as an unprivileged
user. The program runs as that user on Xwayland with the session's
variables, as a Plasma user starts it. Windows are read through KWin (a
script over D-Bus) and xprop; the tray icon is driven over D-Bus as the
panel's tray drives it (Activate, and the item's DBusMenu).

Usage: python3 -m e2e.plasma_e2e --exe PATH [--case NAME ...] [--shots DIR] [--keep] | --list
"""

import os
import re
import sys
import time

from desktops import cases
from desktops.common import SCREEN, check
from desktops.plasma import PlasmaSession
from desktops.session import ABOUT_CENTRE, BROWSE_CENTRE, wait_for

# A place in the middle of the screen, clear of the panel.
PLACE = {"Left": 300, "Top": 200, "Width": 400, "Height": 160}
RESTARTS = 5
CYCLES = 3


def write_place(s, **more):
    s.write_settings(**PLACE, Maximized=0, spnTime=600, edtPath=s.target, RunOnce=0,
                     MakeNoise=0, Enabled=1, **more)


def expected_place():
    return tuple(PLACE[k] for k in ("Left", "Top", "Width", "Height"))


def case_plasma_placement(s, shots):
    """Five starts and ends from a saved place: the frame shows there each
    time and the same place is saved again."""
    write_place(s)
    for run in range(RESTARTS):
        s.start()
        frame = s.frame()
        s.end()
        check(frame == expected_place(), f"start {run + 1}: KWin's frame {frame}, "
              f"the settings said {expected_place()}")
        check(s.saved_place() == expected_place(),
              f"start {run + 1}: saved {s.saved_place()}, read {expected_place()}")
        check(s.saved_settings()["windowstate"]["maximized"] == "0", "saved maximized")


def case_plasma_first_start(s, shots):
    """No settings, the panel at the bottom: KWin keeps the window above it,
    not 30 px above the screen's edge; the place saved is where the frame
    was, and the next starts keep it."""
    s.write_settings(spnTime=600, edtPath=s.target, RunOnce=0, MakeNoise=0, Enabled=1)
    s.start_desktop()

    def work_area_height():
        areas = re.findall(r"\d+", s.desktop.tool("xprop", "-root", "_NET_WORKAREA",
                                                   check=False).split("=")[-1])
        return len(areas) >= 4 and int(areas[3]) < SCREEN[1]
    wait_for(work_area_height, 30, "the panel to take its place at the bottom")
    places = []
    for run in range(1, 4):
        s.start()
        frame = s.frame()
        s.end()
        check(s.saved_place() == frame, f"start {run}: saved {s.saved_place()}, "
              f"the frame was at {frame}")
        places.append(frame)
    check(len(set(places)) == 1, f"the place changed from start to start: {places}")
    check(places[0][2:] == (384, places[0][3]) and places[0][3] > 133,
          f"size {places[0][2:]}, expected the design's 384 x 133 and a title bar")


def case_plasma_tray_cycles(s, shots):
    """Hide and show from the tray three times: the frame comes back to the
    same place; no task-list entry at any time; Exit saves the place."""
    write_place(s)
    s.start()
    frame = s.frame()
    for cycle in range(CYCLES):
        s.activate_item()
        wait_for(lambda: s.main_in_kwin() is None, 5, f"Activate {cycle + 1} to hide the window")
        s.activate_item()
        shown = wait_for(s.frame, 5, f"Activate {cycle + 1} to show the window again")
        check(shown == frame, f"cycle {cycle + 1}: frame {shown}, before {frame}")
        check(s.main_in_kwin()["skipTaskbar"], f"cycle {cycle + 1}: the window is on the task list")
    check(s.launches() == [], "Activate opened the target")
    s.menu_click("Exit")
    check(s.wait_exit() == 0, f"exit status {s.process.returncode} after Exit")
    check(s.saved_place() == frame, f"saved {s.saved_place()}, the frame was at {frame}")


def case_plasma_window(s, shots):
    """The main window: no task-list entry, minimize offered; KWin's maximize
    (its title bar's double click, or its button) is undone at once; the
    window and the panel with the tray icon on a screenshot."""
    write_place(s)
    s.start()
    main = s.main_in_kwin()
    check(main["skipTaskbar"] and main["skipPager"], f"KWin lists the window: {main}")
    check(main["minimizable"], "KWin offers no minimize")
    frame = s.frame()
    # What KWin does on a double click on the title bar.
    s.desktop.tool("wmctrl", "-i", "-r", s.window, "-b", "add,maximized_vert,maximized_horz")
    time.sleep(1)
    state = s.prop(s.window, "_NET_WM_STATE")
    check("MAXIMIZED" not in state, f"the window stays maximized: {state.strip()}")
    check(wait_for(s.frame, 3, "the window to settle") == frame,
          f"frame {s.frame()} after a maximize, before {frame}")
    path = os.path.join(shots, "plasma_window.png")
    s.desktop.screenshot(path)
    print(f"screenshot: {path}", flush=True)


def check_dialog(s, centre, what):
    s.xdo("mousemove", "--window", s.window, str(centre[0]), str(centre[1]), "click", "1")

    def dialog():
        others = [w for w in s.desktop.windows(s.process.pid)
                  if not w["caption"].startswith("[Quarn Zephrant]")]
        return others[0] if others else None
    shown = wait_for(dialog, 10, what)
    check(shown["skipTaskbar"] or shown.get("transient"),
          f"{what} gets a task-list entry: {shown}")

    def closed():
        # Escape goes to the focused window: give the dialog the focus first.
        for window in s.xdo("search", "--all", "--onlyvisible", "--pid", str(s.process.pid),
                            check=False).split():
            if window != s.window:
                s.xdo("windowactivate", window, check=False)
        s.xdo("key", "Escape")
        return dialog() is None
    wait_for(closed, 10, f"{what} to close", interval=0.5)


def case_plasma_dialogs(s, shots):
    """About and Browse open and close, with no task-list entry of their own."""
    s.write_settings(Left=300, Top=200, spnTime=600, edtPath=s.target)  # the design size
    s.start()
    check_dialog(s, ABOUT_CENTRE, "the About box")
    check_dialog(s, BROWSE_CENTRE, "the Browse dialog")


def case_plasma_menu(s, shots):
    """The tray menu: Run opens the target and hides the window; Exit ends
    the program, which saves."""
    write_place(s)
    s.start()
    s.menu_click("Run")
    s.wait_launches(1, 5)
    wait_for(lambda: s.main_in_kwin() is None, 5, "Run to send the window to the tray")
    time.sleep(0.5)
    check(len(s.launches()) == 1, f"{len(s.launches())} launches for one Run")
    s.menu_click("Exit")
    check(s.wait_exit() == 0, f"exit status {s.process.returncode} after Exit")
    s.expect_settings({("user", "spntime"): "600", ("user", "edtpath"): s.target,
                       ("timer", "enabled"): "1"})


CASES = {
    "plasma_placement": case_plasma_placement,
    "plasma_first_start": case_plasma_first_start,
    "plasma_tray_cycles": case_plasma_tray_cycles,
    "plasma_window": case_plasma_window,
    "plasma_dialogs": case_plasma_dialogs,
    "plasma_menu": case_plasma_menu,
}

TOOLS = ["kwin_wayland", "plasmashell", "kded5", "Xwayland", "spectacle", "xdotool", "xprop",
         "dbus-run-session", "dbus-send"]


if __name__ == "__main__":
    sys.exit(cases.main(__doc__, CASES, TOOLS, PlasmaSession,
                        logs=("zephrant.log", "kwin.log", "plasmashell.log"), shots=True,
                        shots_default=os.getcwd()))
