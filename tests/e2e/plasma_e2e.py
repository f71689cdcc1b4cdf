#!/usr/bin/env python3
"""End-to-end checks of the real zephrant executable on KDE Plasma.

Each case gets a Plasma desktop of its own (plasma_session.py): KWin on
Wayland with Xwayland, plasmashell's panel and tray, run as an unprivileged
user. The program runs as that user on Xwayland with the session's
variables, as a Plasma user starts it. Windows are read through KWin (a
script over D-Bus) and xprop; the tray icon is driven over D-Bus as the
panel's tray drives it (Activate, and the item's DBusMenu).

Usage: plasma_e2e.py --exe PATH [--case NAME ...] [--shots DIR] [--keep] | --list
"""

import os
import re
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, HERE)
import plasma_session  # noqa: E402
import xsession  # noqa: E402
from xsession import Failure, check  # noqa: E402
from zephrant_e2e import ABOUT_CENTRE, BROWSE_CENTRE, Session, wait_for  # noqa: E402

# A place in the middle of the screen, clear of the panel.
PLACE = {"Left": 300, "Top": 200, "Width": 400, "Height": 160}
RESTARTS = 5
CYCLES = 3


class PlasmaSession(Session):
    """Runs of the program on one Plasma desktop, started once."""

    def start_desktop(self):
        self.desktop = plasma_session.PlasmaDesktop(self.root, self.install.variables())
        self.desktop.start()
        self.env = self.desktop.env

    def start(self):
        if self.desktop is None:
            self.start_desktop()
        xsession.give_to(self.desktop.user, self.root)
        with open(os.path.join(self.root, "zephrant.log"), "ab") as log:
            self.process = subprocess.Popen([self.exe], cwd=self.root, stdin=subprocess.DEVNULL,
                                            stdout=log, stderr=subprocess.STDOUT, env=self.env,
                                            start_new_session=True, **self.desktop.run_as)
        self.started = time.time()
        self.window = wait_for(self.x_window, 15, "the main window on Xwayland")
        self.item = wait_for(
            lambda: xsession.item_of(self.env, self.process.pid, self.desktop.run_as), 15,
            "the program's StatusNotifierItem at the watcher")
        wait_for(self.frame, 10, "KWin to manage the main window")

    def x_window(self):
        if self.process.poll() is not None:
            raise Failure(f"zephrant exited early with {self.process.returncode}")
        found = self.desktop.tool("xdotool", "search", "--all", "--pid", str(self.process.pid),
                                  "--name", r"^\[Quarn Zephrant\]", check=False).split()
        return found[0] if len(found) == 1 else None

    def xdo(self, *args, check=True):
        return self.desktop.tool("xdotool", *args, check=check)

    def prop(self, window, name):
        return self.desktop.tool("xprop", "-id", window, name)

    def main_in_kwin(self):
        """KWin's entry for the main window; None while it manages none."""
        mine = [w for w in self.desktop.windows(self.process.pid)
                if w["caption"].startswith("[Quarn Zephrant]")]
        check(len(mine) <= 1, f"KWin has {len(mine)} main windows: {mine}")
        return mine[0] if mine else None

    def frame(self):
        """The main window's outer rectangle as KWin has it, once it has
        kept it for a moment (KWin frames a new window in steps)."""
        def rect():
            w = self.main_in_kwin()
            return (w["x"], w["y"], w["width"], w["height"]) if w else None
        first = rect()
        time.sleep(0.4)
        return first if first and first == rect() else None

    def end(self):
        self.process.send_signal(signal.SIGTERM)
        check(self.wait_exit() == 0, f"exit status {self.process.returncode} after SIGTERM")

    def saved_place(self):
        saved = self.saved_settings()["windowstate"]
        return tuple(int(saved[k]) for k in ("left", "top", "width", "height"))

    def activate_item(self):
        """What a left click on the panel's icon sends: Activate."""
        name, path = self.item
        reply = xsession.bus_call(self.env, f"--dest={name}", path,
                                  "org.kde.StatusNotifierItem.Activate", "int32:0", "int32:0",
                                  run_as=self.desktop.run_as)
        check(reply is not None, f"Activate on {name}{path} failed")

    def menu_click(self, label):
        """Clicks the item of the icon's menu with this label, as the panel
        does: an Event on the item's DBusMenu."""
        name, path = self.item
        menu = xsession.bus_call(self.env, f"--dest={name}", path,
                                 "org.freedesktop.DBus.Properties.Get",
                                 "string:org.kde.StatusNotifierItem", "string:Menu",
                                 run_as=self.desktop.run_as)
        menu_path = re.search(r'object path "([^"]+)"', menu or "")
        check(menu_path, f"the item has no menu: {menu!r}")
        layout = xsession.bus_call(self.env, f"--dest={name}", menu_path.group(1),
                                   "com.canonical.dbusmenu.GetLayout", "int32:0", "int32:-1",
                                   "array:string:label", run_as=self.desktop.run_as) or ""
        # Each item: its id, then its properties, the label among them.
        ids = {}
        for block in re.split(r"struct \{", layout)[1:]:
            number = re.match(r"\s*int32 (\d+)", block)
            text = re.search(r'string "label"\s*variant\s*string "([^"]*)"', block)
            if number and text:
                ids[text.group(1).replace("&", "")] = number.group(1)
        check(label in ids, f"no {label!r} in the menu: {sorted(ids)}")
        reply = xsession.bus_call(self.env, f"--dest={name}", menu_path.group(1),
                                  "com.canonical.dbusmenu.Event", f"int32:{ids[label]}",
                                  "string:clicked", "variant:int32:0", "uint32:0",
                                  run_as=self.desktop.run_as)
        check(reply is not None, f"the menu's Event for {label!r} failed")

    def close(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.desktop:
            self.desktop.stop()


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
        return len(areas) >= 4 and int(areas[3]) < xsession.SCREEN[1]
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


def main():
    return xsession.run_session_cases(__doc__, CASES, TOOLS, PlasmaSession,
                                      ("zephrant.log", "kwin.log", "plasmashell.log"), os.getcwd())


if __name__ == "__main__":
    sys.exit(main())
