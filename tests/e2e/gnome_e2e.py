#!/usr/bin/env python3
"""End-to-end checks of the real zephrant executable in GNOME Shell.

Each case gets a headless GNOME Shell of its own (gnome_session.py), run as an
unprivileged user, with the AppIndicator extension as its tray (the gnome_ai_
cases) or stock, with no tray and no taskbar (gnome_stock_). The program runs
on the shell's Xwayland, as a user gets it by default. The shell's own view
of the window (frame, task lists, maximize) is read through
org.gnome.Shell.Eval; the top bar's icon is clicked with a virtual pointer of
the shell's own (the extension turns a double click into Activate and a
middle click into SecondaryActivate, and opens the menu on a left click), and
the menu's entries are clicked over the item's DBusMenu.

Usage: gnome_e2e.py --exe PATH [--case NAME ...] [--shots DIR] [--keep] | --list
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, HERE)
import gnome_session  # noqa: E402
import xsession  # noqa: E402
from xsession import Failure, check  # noqa: E402
from zephrant_e2e import ABOUT_CENTRE, BROWSE_CENTRE, Session, wait_for  # noqa: E402

RESTARTS = 5
SHOW_HIDE_CYCLES = 3


class GnomeSession(Session):
    """Runs of the program in one GNOME Shell session: restarts keep the shell."""

    def start_desktop(self, appindicator):
        self.appindicator = appindicator
        self.desktop = gnome_session.GnomeDesktop(self.root, self.install.variables(),
                                                  appindicator)
        self.desktop.start()
        self.env = self.desktop.env

    def write_settings(self, **values):
        super().write_settings(**values)
        user = self.desktop.user
        if user:  # the program runs as that user, and saves there
            os.chown(self.settings, user.pw_uid, user.pw_gid)

    def start(self):
        with open(os.path.join(self.root, "zephrant.log"), "ab") as log:
            self.process = subprocess.Popen([self.exe], cwd=self.root, stdin=subprocess.DEVNULL,
                                            stdout=log, stderr=subprocess.STDOUT, env=self.env,
                                            start_new_session=True, **self.desktop.run_as)
        self.started = time.time()
        self.window = xsession.wait_main_window(self.desktop, self.process, visible=False)
        wait_for(lambda: (self.main() or {}).get("shown"), 15, "the main window to show")
        if self.appindicator:
            self.item = wait_for(
                lambda: xsession.item_of(self.env, self.process.pid, self.desktop.run_as), 10,
                "the program's StatusNotifierItem at the extension's watcher")
            self.icon = wait_for(lambda: self.desktop.status_icon(self.item), 10,
                                 "the program's icon in the top bar")

    def click_icon(self, button, count=1):
        self.desktop.click_status_icon(self.icon, button, count)

    def stop(self):
        """Ends the run as a logout does; the settings are saved."""
        self.process.send_signal(signal.SIGTERM)
        check(self.wait_exit() == 0, f"exit status {self.process.returncode} after SIGTERM")

    def windows(self):
        if self.process.poll() is not None:
            raise Failure(f"zephrant exited early with {self.process.returncode}")
        return self.desktop.windows(self.process.pid) or []

    def main(self):
        """The shell's view of the main window; None while the shell has none."""
        found = [w for w in self.windows() if xsession.TITLE_RE.match(w["title"] or "")]
        check(len(found) <= 1, f"{len(found)} main windows: {found}")
        return found[0] if found else None

    def placement(self):
        saved = self.saved_settings()["windowstate"]
        return {k: saved.get(k) for k in ("left", "top", "width", "height", "maximized")}

    def menu_click(self, label):
        """Clicks the item's menu entry with that label, as the extension does."""
        name, path = self.item
        menu = xsession.bus_call(self.env, f"--dest={name}", path,
                                 "org.freedesktop.DBus.Properties.Get",
                                 "string:org.kde.StatusNotifierItem", "string:Menu",
                                 run_as=self.desktop.run_as)
        menu_path = re.search(r'object path "([^"]+)"', menu or "")
        check(menu_path, f"the item has no menu: {menu!r}")
        layout = xsession.bus_call(self.env, f"--dest={name}", menu_path.group(1),
                                   "com.canonical.dbusmenu.GetLayout", "int32:0", "int32:-1",
                                   "array:string:", run_as=self.desktop.run_as) or ""
        entries = {}
        # Each entry: its id, then its properties, among them the label.
        for entry_id, body in re.findall(r"int32 (\d+)\s+array \[(.*?)\]\s+array \[", layout,
                                         re.S):
            text = re.search(r'string "label"\s+variant\s+string "([^"]*)"', body)
            if text:
                entries[text.group(1).replace("&", "").replace("_", "")] = entry_id
        check(label in entries, f"no {label!r} in the menu: {sorted(entries)}")
        reply = xsession.bus_call(self.env, f"--dest={name}", menu_path.group(1),
                                  "com.canonical.dbusmenu.Event", f"int32:{entries[label]}",
                                  "string:clicked", "variant:int32:0", "uint32:0",
                                  run_as=self.desktop.run_as)
        check(reply is not None, f"the menu's {label} could not be clicked")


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
        s.stop()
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
                                        not xsession.TITLE_RE.match(w["title"] or "")), None),
                          10, what)
        check(dialog["transient"], f"{what} does not belong to the main window: {dialog}")
        check(not dialog["in_tab_list"] or not s.appindicator,
              f"{what} is in the shell's task lists: {dialog}")
        s.xdo("key", "Escape")
        wait_for(lambda: all(xsession.TITLE_RE.match(w["title"] or "") for w in s.windows()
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


def main():
    return xsession.run_session_cases(__doc__, CASES, TOOLS, GnomeSession,
                                      ("zephrant.log", "gnome-shell.log"), None)


if __name__ == "__main__":
    sys.exit(main())
