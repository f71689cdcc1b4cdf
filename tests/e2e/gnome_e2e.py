"""End-to-end checks of the real zephrant executable in GNOME Shell.

Each case gets a headless GNOME Shell of its own (desktops.gnome), run as an
unprivileged user, with the AppIndicator extension as its tray (the gnome_ai_
cases) or stock, with no tray and no taskbar (gnome_stock_). The program runs
on the shell's Xwayland, as a user gets it by default. The shell's own view
of the window (frame, task lists, maximize) is read through
org.gnome.Shell.Eval; the top bar's icon is clicked with a virtual pointer of
the shell's own (the extension turns a double click into Activate and a
middle click into SecondaryActivate, and opens the menu on a left click), and
the menu's entries are clicked over the item's DBusMenu.

Usage: python3 -m e2e.gnome_e2e --exe PATH [--case NAME ...] [--shots DIR] [--keep] | --list
"""

import os
import shutil
import sys
import time

from desktops import cases
from desktops.common import TITLE_RE, check
from desktops.gnome import GnomeSession
from desktops.session import ABOUT_CENTRE, BROWSE_CENTRE, wait_for

RESTARTS = 5
SHOW_HIDE_CYCLES = 3


def write_default_settings(s, **placement):
    s.write_settings(spnTime=600, edtPath=s.target, RunOnce=0, MakeNoise=0, Enabled=1,
                     **placement)


def check_placement_fixed_point(s):
    """From the design's place and from a saved one in mid-screen: a first
    start places the window, and each of the restarts after it puts the frame
    at the same place and saves the same placement."""
    write_default_settings(s)
    restarts(s)
    saved = {"Left": "300", "Top": "200", "Width": "392", "Height": "160", "Maximized": "0"}
    write_default_settings(s, **saved)
    restarts(s, {k.lower(): v for k, v in saved.items()})


def restarts(s, read=None):
    """RESTARTS runs; read is the placement the first one reads, if any."""
    first = None
    for run in range(RESTARTS):
        s.start()
        frame = wait_for(lambda: s.main()["frame"], 5, "the main window's frame")
        time.sleep(0.5)  # a late move by the program would show now
        frame_later = s.main()["frame"]
        check(frame == frame_later, f"run {run + 1}: the frame moved from {frame} to "
                                    f"{frame_later} after the start")
        s.end()
        saved = s.placement()
        if first is None:
            first = (frame, saved)
            check(saved == (read or saved) and saved["maximized"] == "0",
                  f"run 1 read {read} and saved {saved}")
            continue
        check((frame, saved) == first,
              f"run {run + 1}: frame {frame} and saved {saved}, run 1: frame {first[0]} and "
              f"saved {first[1]}")


def check_dialogs_and_borders(s, shots, name):
    """The window has no maximize; About and Browse open as the window's own
    dialogs, kept out of the task lists exactly when the window is."""
    write_default_settings(s)
    s.start()
    main = s.main()
    check(not main["can_maximize"], "the shell offers to maximize the window")
    if shots:
        path = os.path.join(shots, f"{name}.png")
        shot = os.path.join(s.root, "shot.png")
        s.desktop.screenshot(shot)
        shutil.copyfile(shot, path)
        print(f"screenshot: {path}", flush=True)
    for centre, what in ((ABOUT_CENTRE, "the About box"), (BROWSE_CENTRE, "the Browse dialog")):
        s.click_client(*centre)
        dialog = wait_for(lambda: next((w for w in s.windows() if w["shown"] and
                                        w["title"] != main["title"] and
                                        not TITLE_RE.match(w["title"] or "")), None),
                          10, what)
        check(dialog["transient"], f"{what} does not belong to the main window: {dialog}")
        check(not dialog["in_tab_list"] or not s.appindicator,
              f"{what} is in the shell's task lists: {dialog}")
        s.xdo("key", "Escape")
        wait_for(lambda: all(TITLE_RE.match(w["title"] or "") for w in s.windows()
                             if w["shown"]), 5, f"{what} to close")


def case_gnome_ai_placement(s, shots):
    """With the AppIndicator tray: the placement is a fixed point over restarts."""
    s.start_desktop(appindicator=True)
    check_placement_fixed_point(s)


def case_gnome_stock_placement(s, shots):
    """Stock GNOME: the placement is a fixed point over restarts."""
    s.start_desktop(appindicator=False)
    check_placement_fixed_point(s)


def case_gnome_ai_show_hide(s, shots):
    """A middle click on the top bar's icon hides and shows the window, which
    comes back with the same frame and stays out of the task lists."""
    s.start_desktop(appindicator=True)
    write_default_settings(s)
    s.start()
    frame = s.main()["frame"]
    for cycle in range(SHOW_HIDE_CYCLES):
        s.click_icon(2)
        wait_for(lambda: not (s.main() or {}).get("shown"), 3, "a middle click to hide")
        s.click_icon(2)
        wait_for(lambda: (s.main() or {}).get("shown"), 3, "a middle click to show")
        time.sleep(0.3)
        main = s.main()
        check(main["skip_taskbar"] and not main["in_tab_list"],
              f"cycle {cycle + 1}: the window is in the shell's task lists: {main}")
        check(main["frame"] == frame, f"cycle {cycle + 1}: frame {main['frame']}, was {frame}")
    check(s.launches() == [], "a show or hide opened the target")


def case_gnome_ai_tray(s, shots):
    """The window stays out of the task lists. Clicks on the top bar's icon:
    the left one and the right one open the menu and leave the window; a
    double click (one Activate) hides the window after the double-click time
    and opens nothing. The menu's Run opens the target; Exit ends the
    program, saving."""
    s.start_desktop(appindicator=True)
    write_default_settings(s)
    s.start()
    check(s.main()["skip_taskbar"] and not s.main()["in_tab_list"],
          f"the window is in the shell's task lists: {s.main()}")
    for button in (1, 3):
        s.click_icon(button)
        wait_for(lambda: s.desktop.status_menu_open(s.icon), 3, f"button {button} to open the menu")
        s.desktop.close_status_menu(s.icon)
        time.sleep(1)  # past the double-click time
        check(s.main()["shown"], f"button {button} hid the window")
    s.click_icon(1, count=2)
    wait_for(lambda: not (s.main() or {}).get("shown"), 3, "a double click to hide")
    check(s.launches() == [], "a double click on GNOME opened the target")
    s.menu_click("Run")
    s.wait_launches(1, 5)
    s.menu_click("Exit")
    check(s.wait_exit() == 0, f"exit status {s.process.returncode} after Exit")
    s.expect_settings({("user", "spntime"): "600", ("user", "edtpath"): s.target})


def case_gnome_stock_minimize(s, shots):
    """Stock GNOME has no tray: a time-up minimizes the window, which stays in
    the shell's task lists (the overview, Alt+Tab); activating it there brings
    it back with the same frame."""
    s.start_desktop(appindicator=False)
    s.write_settings(spnTime=3, edtPath=s.target, RunOnce=0, MakeNoise=0, Enabled=1)
    s.start()
    frame = s.main()["frame"]
    for cycle in range(SHOW_HIDE_CYCLES):
        wait_for(lambda: s.main()["minimized"], 8, f"time-up {cycle + 1} to minimize")
        main = s.main()
        check(main["in_tab_list"], f"the minimized window is out of reach: {main}")
        # What a click on it in the overview or Alt+Tab does.
        s.desktop.eval("global.get_window_actors().map(a => a.meta_window).filter("
                       f"w => w.get_pid() === {s.process.pid} && !w.get_transient_for())"
                       ".forEach(w => w.activate(global.get_current_time()))")
        wait_for(lambda: s.main()["shown"], 3, "activating the window to show it")
        check(s.main()["frame"] == frame, f"cycle {cycle + 1}: frame {s.main()['frame']}, "
                                          f"was {frame}")


def case_gnome_ai_dialogs(s, shots):
    """With the AppIndicator tray: no maximize; About and Browse belong to the window."""
    s.start_desktop(appindicator=True)
    check_dialogs_and_borders(s, shots, "gnome_appindicator")


def case_gnome_stock_dialogs(s, shots):
    """Stock GNOME: no maximize; About and Browse belong to the window."""
    s.start_desktop(appindicator=False)
    check_dialogs_and_borders(s, shots, "gnome_stock")


CASES = {
    "gnome_ai_placement": case_gnome_ai_placement,
    "gnome_ai_show_hide": case_gnome_ai_show_hide,
    "gnome_ai_tray": case_gnome_ai_tray,
    "gnome_ai_dialogs": case_gnome_ai_dialogs,
    "gnome_stock_placement": case_gnome_stock_placement,
    "gnome_stock_minimize": case_gnome_stock_minimize,
    "gnome_stock_dialogs": case_gnome_stock_dialogs,
}

TOOLS = ["gnome-shell", "Xwayland", "gsettings", "gdbus", "dbus-daemon", "dbus-run-session",
         "dbus-send", "xdotool", "xprop"]


if __name__ == "__main__":
    sys.exit(cases.main(__doc__, CASES, TOOLS, GnomeSession,
                        logs=("zephrant.log", "gnome-shell.log"), shots=True))
