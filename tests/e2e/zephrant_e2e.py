"""End-to-end checks of the real zephrant executable.

Each case gets a desktop of its own: Xvfb on a free display, openbox as the
window manager and trayer as the notification area (the sni_ cases:
xfce4-panel with its StatusNotifierItem tray and its task list, on a private
session bus), plus a private HOME and XDG_CONFIG_HOME. The executable is
copied into a temporary folder (with a blank in its name), so its
settings.ini lands there. The program is driven with xdotool and read with
xprop and xwininfo (the panel's pixels with xwd), as a user and a taskbar
would see it.

Usage: python3 -m e2e.zephrant_e2e --exe PATH [--case NAME ...] [--keep] | --list
"""

import ctypes
import os
import re
import select
import signal
import subprocess
import sys
import threading
import time

from desktops import cases, x11
from desktops.common import SCREEN, Failure, check
from desktops.dbus import item_of
from desktops.openbox import OpenboxSession
from desktops.session import ABOUT_CENTRE, AUTO_RUN_CENTRE, BROWSE_CENTRE, wait_for
from desktops.xfce import XfceSession

SCREEN_W, SCREEN_H = SCREEN


class MapWatcher:
    """Reads a window's _NET_WM_STATE the moment the X server reports it
    mapped, before the program can react to being shown (its activation sets
    the hints a second time). Talks to Xlib through ctypes, in a thread."""

    STRUCTURE_NOTIFY_MASK = 1 << 17
    MAP_NOTIFY = 19

    def __init__(self, display, window):
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
            ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x.XGetAtomName.restype = ctypes.c_void_p
        x.XGetAtomName.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x = x
        self.display = x.XOpenDisplay(display.encode())
        check(self.display, f"cannot open display {display}")
        self.window = window
        self.state_atom = x.XInternAtom(self.display, b"_NET_WM_STATE", 0)
        x.XSelectInput(self.display, window, self.STRUCTURE_NOTIFY_MASK)
        x.XFlush(self.display)
        self.maps = []  # the state atoms' names at each mapping
        self.stopping = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _state(self):
        x = self.x
        kind, fmt = ctypes.c_ulong(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        x.XGetWindowProperty(self.display, self.window, self.state_atom, 0, 64, 0, 4, kind, fmt,
                             count, after, data)  # 4: XA_ATOM
        names = set()
        if data.value:
            atoms = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))
            for i in range(count.value):
                name = x.XGetAtomName(self.display, atoms[i])
                names.add(ctypes.string_at(name).decode())
                x.XFree(name)
            x.XFree(data)
        return names

    def _run(self):
        event = (ctypes.c_long * 24)()  # XEvent
        fd = self.x.XConnectionNumber(self.display)
        while not self.stopping:
            if not self.x.XPending(self.display):
                select.select([fd], [], [], 0.05)
                continue
            self.x.XNextEvent(self.display, event)
            # XMapEvent: type first, the mapped window sixth of the longs.
            if event[0] & 0xFFFFFFFF == self.MAP_NOTIFY and event[5] == self.window:
                self.maps.append(self._state())

    def close(self):
        self.stopping = True
        self.thread.join()
        self.x.XCloseDisplay(self.display)


# --- the cases ------------------------------------------------------------------

SKIP_HINTS = {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}


def check_skip_hints(s, when):
    state = s.wm_state()
    check(SKIP_HINTS <= state, f"_NET_WM_STATE {sorted(state)} {when} lacks the skip hints")


def case_first_start(s):
    """No settings.ini: title counts down from 60, no taskbar entry, bottom right."""
    s.start()
    first = wait_for(lambda: (lambda r: r <= 59 and r)(s.remaining()), 5, "the first tick")
    check(50 <= first <= 59, f"first countdown {first} s, expected just under 60")
    check(re.match(r"^\[Quarn Zephrant\]      Countdown in: 0d:0h:0m:\d\ds$", s.title()),
          f"title {s.title()!r}")
    time.sleep(2.2)
    later = s.remaining()
    check(first - 4 <= later <= first - 1, f"countdown went from {first} to {later} in 2.2 s")
    check_skip_hints(s, "at start")

    x0, y0, w, h = s.client_geometry()
    left, right, top, bottom = s.frame_extents()
    frame_right = x0 + w + right
    frame_bottom = y0 + h + bottom
    check(abs(frame_right - SCREEN_W) <= 2,
          f"window's right edge at {frame_right}, screen is {SCREEN_W} wide")
    check(abs(frame_bottom - (SCREEN_H - 30)) <= 2,
          f"window's bottom edge at {frame_bottom}, expected {SCREEN_H - 30}")
    check((w, h) == (384, 133), f"client area {w}x{h}, designed 384x133")


def case_interval(s):
    """A target at interval 3 launches about every 3 s and the window goes to the tray."""
    s.write_settings(spnTime=3, edtPath=s.target, RunOnce=0, MakeNoise=0, Enabled=1)
    s.start()
    first = s.wait_launches(1, 8)[0] - s.started
    check(2.5 <= first <= 6, f"first launch {first:.1f} s after the start, expected about 3")
    wait_for(lambda: not s.mapped(), 3, "the window to go to the tray after a time-up")
    times = s.wait_launches(4, 13)
    time.sleep(0.5)
    times = s.launches()
    gaps = [round(b - a, 2) for a, b in zip(times, times[1:])]
    check(len(times) == 4, f"{len(times)} launches, expected 4; gaps {gaps}")
    check(all(2.5 <= g <= 3.7 for g in gaps), f"launches not 3 s apart: gaps {gaps}")


def case_run_once(s):
    """Run once: one launch, then the timer stays stopped and is saved stopped."""
    s.write_settings(spnTime=3, edtPath=s.target, RunOnce=1, MakeNoise=0, Enabled=1)
    s.start()
    s.wait_launches(1, 8)
    time.sleep(7)
    check(len(s.launches()) == 1, f"{len(s.launches())} launches with run once, expected 1")
    s.process.send_signal(signal.SIGTERM)
    check(s.wait_exit() == 0, f"exit status {s.process.returncode} after SIGTERM")
    s.expect_settings({("user", "runonce"): "1", ("timer", "enabled"): "0",
                       ("user", "spntime"): "3"})


def case_execute_now_enter(s):
    """Enter on the focused "Execute now" opens the target, restarts, hides."""
    s.write_settings(spnTime=600, edtPath=s.target, RunOnce=0, MakeNoise=0, Enabled=1)
    s.start()
    s.activate()
    wait_for(lambda: s.remaining() <= 597, 6, "three ticks")
    s.xdo("key", "Return")
    s.wait_launches(1, 5)
    wait_for(lambda: not s.mapped(), 3, "the window to go to the tray")
    check(s.remaining() >= 598, f"countdown not restarted: {s.title()!r}")
    time.sleep(1)
    check(len(s.launches()) == 1, f"{len(s.launches())} launches for one Enter")


def case_tray(s):
    """Tray click toggles the window; a double click opens the target, window stays hidden."""
    s.write_settings(spnTime=600, edtPath=s.target, RunOnce=0, MakeNoise=0, Enabled=1)
    s.start()
    s.click_tray(1)
    wait_for(lambda: not s.mapped(), 3, "a tray click to hide the window")
    s.click_tray(1)
    wait_for(lambda: s.mapped(), 3, "a second tray click to show the window")
    check_skip_hints(s, "after showing from the tray")
    time.sleep(1)
    check(s.mapped(), "the window did not stay shown")
    check(s.launches() == [], "a single click opened the target")

    s.click_tray(2)
    s.wait_launches(1, 5)
    wait_for(lambda: not s.mapped(), 3, "the window to hide after the double click")
    # Hidden now: a double click must open the target again without showing it.
    time.sleep(1)
    s.click_tray(2)
    s.wait_launches(2, 5)
    time.sleep(1)
    check(not s.mapped(), "a double click showed the hidden window")
    check(len(s.launches()) == 2, f"{len(s.launches())} launches for two double clicks")


def unescape_exec(value):
    """The single argument of an Exec value: string escapes, quoting, then %%."""
    value = re.sub(r"\\(.)", lambda m: {"s": " ", "n": "\n", "t": "\t", "r": "\r",
                                        "\\": "\\"}[m.group(1)], value)
    check(len(value) >= 2 and value[0] == value[-1] == '"', f"Exec not quoted: {value!r}")
    inner = re.sub(r'\\(["`$\\])', r"\1", value[1:-1])
    return inner.replace("%%", "%")


def case_auto_run(s):
    """"Auto run" writes a valid autostart entry for the running executable."""
    s.start()
    entry = os.path.join(s.config, "autostart", "zephrant.desktop")
    for press in (1, 2):
        if press == 2:
            os.utime(entry, (0, 0))
        s.click_client(*AUTO_RUN_CENTRE)
        wait_for(lambda: os.path.exists(entry) and os.stat(entry).st_mtime > 0, 5,
                 f"the autostart entry after press {press}")
        result = subprocess.run(["desktop-file-validate", entry], capture_output=True,
                                text=True, stdin=subprocess.DEVNULL)
        check(result.returncode == 0 and not result.stdout.strip(),
              f"desktop-file-validate: {result.stdout}{result.stderr}")
        values = dict(line.split("=", 1) for line in open(entry).read().splitlines()
                      if "=" in line)
        check(values.get("Name") == "zephrant", f"Name={values.get('Name')!r}")
        check(unescape_exec(values.get("Exec", "")) == s.exe,
              f"Exec={values.get('Exec')!r} does not give {s.exe!r}")
    check(os.listdir(os.path.dirname(entry)) == ["zephrant.desktop"],
          f"autostart folder holds {os.listdir(os.path.dirname(entry))}")
    check(s.process.poll() is None, "the program ended")


def case_tray_late(s):
    """A tray host that comes late or restarts gets the icon; clicks toggle as usual."""
    s.write_settings(spnTime=600, edtPath=s.target, RunOnce=0, MakeNoise=0, Enabled=1)
    s.start(tray=False)
    time.sleep(1)
    check(s.mapped(), "without a tray the window did not stay shown")
    state = s.wm_state()
    check("_NET_WM_STATE_SKIP_TASKBAR" not in state,
          f"without a tray the window has no taskbar entry: {sorted(state)}")
    for host in ("late", "restarted"):
        if host == "restarted":
            s.desktop.stop_tray()
        s.desktop.start_tray()
        wait_for(s.tray_icon, 10, f"the icon in the {host} tray")
        for click, shown in enumerate((False, True, False), 1):
            s.click_tray(1)
            wait_for(lambda: s.mapped() == shown, 3,
                     f"click {click} on the {host} tray to {'show' if shown else 'hide'}")
            if shown:
                check_skip_hints(s, f"after showing from the {host} tray")
        s.click_tray(1)
        wait_for(lambda: s.mapped(), 3, f"the window back after the {host} tray")
    check(s.launches() == [], "a single click opened the target")


PLACED = {"Left": "100", "Top": "120", "Width": "400", "Height": "150", "Maximized": "0"}


def case_close_box(s):
    """The close box (Alt+F4 through the window manager) saves all ten keys."""
    # Values in other spellings than the saved ones show that they were written.
    s.write_settings(**PLACED, spnTime="0x78", edtPath=s.target, RunOnce=7, MakeNoise=0,
                     Enabled=2)
    s.start()
    s.activate()
    s.xdo("key", "alt+F4")
    check(s.wait_exit() == 0, f"exit status {s.process.returncode} after the close box")
    s.expect_settings({("windowstate", k.lower()): v for k, v in PLACED.items()} | {
        ("user", "spntime"): "120", ("user", "edtpath"): s.target,
        ("user", "runonce"): "1", ("user", "makenoise"): "0", ("timer", "enabled"): "1"})


def case_sigterm(s):
    """SIGTERM ends the program cleanly and saves; a too small interval is saved clamped."""
    placed = {"Left": "50", "Top": "60", "Width": "420", "Height": "160", "Maximized": "0"}
    s.write_settings(**placed, spnTime=1, edtPath="some target.sh", RunOnce=0, MakeNoise=1,
                     Enabled=0)
    s.start()
    time.sleep(0.5)
    s.process.send_signal(signal.SIGTERM)
    check(s.wait_exit() == 0, f"exit status {s.process.returncode} after SIGTERM")
    s.expect_settings({("windowstate", k.lower()): v for k, v in placed.items()} | {
        ("user", "spntime"): "3", ("user", "edtpath"): "some target.sh",
        ("user", "runonce"): "0", ("user", "makenoise"): "1", ("timer", "enabled"): "0"})


def case_hints_at_map(s):
    """The skip hints are on the window as it maps, whichever way it went into the tray."""
    s.write_settings(spnTime=600, edtPath=s.target, RunOnce=0, MakeNoise=0, Enabled=1)
    s.start()
    check(s.program_output() == "", "a clean start printed:\n" + s.program_output())
    watcher = MapWatcher(s.env["DISPLAY"], int(s.window))
    try:
        # Into the tray by a click on it, then by Execute now (a double click),
        # which hides the window without a word to the window manager.
        for n, clicks in enumerate((1, 2), 1):
            s.click_tray(clicks)
            wait_for(lambda: not s.mapped(), 3, f"{clicks} click(s) on the tray to hide the window")
            s.click_tray(1)
            wait_for(lambda: len(watcher.maps) == n, 3, "a tray click to map the window")
            check(SKIP_HINTS <= watcher.maps[-1],
                  f"_NET_WM_STATE {sorted(watcher.maps[-1])} as the window mapped after "
                  f"{clicks} click(s)")
    finally:
        watcher.close()


def windows_named(s, name):
    """The visible windows of the program with that title, the main window aside."""
    found = s.xdo("search", "--all", "--pid", str(s.process.pid), "--onlyvisible", "--name",
                  name, check=False).split()
    return [w for w in found if w != s.window]


def dialog_of(s, name):
    found = windows_named(s, name)
    return found[0] if found else None


def check_owned(s, what, window, owner):
    """window is owner's transient and carries the skip hints."""
    transient = s.prop(window, "WM_TRANSIENT_FOR")
    found = re.search(r"0x[0-9a-f]+", transient)
    check(found and int(found.group(0), 16) == int(owner),
          f"{what}: {transient.strip()!r}, expected {hex(int(owner))}")
    state = set(re.findall(r"_NET_WM_STATE_\w+", s.prop(window, "_NET_WM_STATE")))
    check(SKIP_HINTS <= state, f"{what}: _NET_WM_STATE {sorted(state)} lacks the skip hints")


def case_dialogs_belong_to_the_window(s):
    """The About box, the Browse dialog and its own boxes are transients, off taskbars."""
    s.write_settings(spnTime=600, edtPath=s.target, RunOnce=0, MakeNoise=0, Enabled=1)
    s.start()
    about = "^zephrant$"
    s.click_client(*ABOUT_CENTRE)
    box = wait_for(lambda: dialog_of(s, about), 5, "the About box")
    check_owned(s, "About", box, s.window)
    x11.activate(s.desktop, box)
    s.xdo("key", "Return")
    wait_for(lambda: not dialog_of(s, about), 5, "the About box to close")

    browse = r"^Choose a file\.\.\.$"
    s.click_client(*BROWSE_CENTRE)
    dialog = wait_for(lambda: dialog_of(s, browse), 5, "the Browse dialog")
    check_owned(s, "Browse", dialog, s.window)
    # A name that is not there: the dialog says so in a box of its own.
    x11.activate(s.desktop, dialog)
    s.xdo("type", "no such file")
    s.xdo("key", "Return")
    warning = wait_for(lambda: (lambda w: len(w) == 2 and [x for x in w if x != dialog][0])(
        windows_named(s, browse)), 5, "the dialog's box about the missing file")
    check_owned(s, "Browse's box", warning, dialog)
    x11.activate(s.desktop, warning)
    s.xdo("key", "Return")
    wait_for(lambda: len(windows_named(s, browse)) == 1, 5, "the dialog's box to close")
    x11.activate(s.desktop, dialog)
    s.xdo("key", "Escape")
    wait_for(lambda: not dialog_of(s, browse), 5, "the Browse dialog to close")


def case_quit_during_error_box(s):
    """A second SIGTERM while a failed save's error box is up ends the program; no crash."""
    os.mkdir(s.settings)  # a folder in the file's place: the save fails
    s.start()
    s.process.send_signal(signal.SIGTERM)
    wait_for(lambda: dialog_of(s, "^zephrant$"), 10, "the error box of the failed save")
    time.sleep(0.3)
    s.process.send_signal(signal.SIGTERM)
    status = s.wait_exit()
    check(status == 0, f"exit status {status} after a second SIGTERM (-11: a crash)")


# --- a StatusNotifierItem tray with a task list: xfce4-panel ----------------------
# Its tray reaches the program over D-Bus: every click is an Activate call and
# the menu is drawn by the panel from the program's DBusMenu.

class TaskButtonShown(Failure):
    """The task list showed a button for one of the program's windows."""


def expect_no_task_button(s, what, seconds=1.5):
    """The task list stays empty for a while: a button comes a moment after
    the window it stands for."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if s.desktop.xfce_panel.task_buttons_shown():
            raise TaskButtonShown(f"the task list shows a button for {what}")
        time.sleep(0.1)


def other_window(s):
    """A shown window of the program besides the main window; None while there is none."""
    found = s.xdo("search", "--all", "--onlyvisible", "--pid", str(s.process.pid), check=False)
    return next((w for w in found.split() if w != s.window and s.mapped(w)), None)


class MapStates:
    """The main window's WM_STATE changes while in a with block, as the
    window manager sets them: a window mapped even for a moment shows as
    Normal."""

    def __init__(self, s):
        self.s = s
        self.path = os.path.join(s.root, "wm_state.log")

    def __enter__(self):
        self.log = open(self.path, "w")
        self.spy = subprocess.Popen(["xprop", "-spy", "-id", self.s.window, "WM_STATE"],
                                    stdin=subprocess.DEVNULL, stdout=self.log,
                                    stderr=subprocess.STDOUT, env=self.s.env)
        # xprop prints the current state first: from then on it is watching.
        wait_for(lambda: os.path.getsize(self.path) > 0, 5, "xprop -spy to start")
        return self

    def __exit__(self, *exc):
        self.spy.terminate()
        self.spy.wait()
        self.log.close()

    def states(self):
        with open(self.path) as log:
            return re.findall(r"window state: (\w+)", log.read())


def start_sni(s, **settings):
    s.write_settings(spnTime=600, edtPath=s.target, RunOnce=0, MakeNoise=0, Enabled=1,
                     **settings)
    s.start()


def case_sni_click(s):
    """The icon registers with the panel's watcher; a click hides the window, the next shows it."""
    start_sni(s)
    check(s.item[1] == "/StatusNotifierItem", f"item registered as {s.item}")
    check_skip_hints(s, "with a StatusNotifierItem tray")
    s.click_tray(1)
    wait_for(lambda: not s.mapped(), 3, "a click on the panel's icon to hide the window")
    time.sleep(1)
    check(not s.mapped(), "the hidden window came back by itself")
    s.click_tray(1)
    wait_for(lambda: s.mapped(), 3, "a second click to show the window")
    check_skip_hints(s, "after showing from the StatusNotifierItem tray")
    check(s.launches() == [], "a single click opened the target")


def case_sni_double_click(s):
    """A double click opens the target once; no single-click show comes before it."""
    start_sni(s)
    s.click_tray(1)
    wait_for(lambda: not s.mapped(), 3, "a click to hide the window")
    with MapStates(s) as watch:
        s.click_tray(2)
        s.wait_launches(1, 5)
        time.sleep(1.5)  # past the double-click time: a late single click would show now
    check(len(s.launches()) == 1, f"{len(s.launches())} launches for one double click")
    check("Normal" not in watch.states(),
          f"the hidden window was shown around the double click: {watch.states()}")
    check(not s.mapped(), "the window is shown after the double click")


def open_tray_menu(s):
    s.click_tray(1, button=3)

    def menu():
        for window in s.xdo("search", "--all", "--onlyvisible", "--classname", "wrapper-2.0",
                            check=False).split():
            if "_NET_WM_WINDOW_TYPE_POPUP_MENU" in s.prop(window, "_NET_WM_WINDOW_TYPE"):
                return window
        return None
    wait_for(menu, 5, "the panel's menu for the icon")


def case_sni_menu(s):
    """The panel's menu for the icon: Run opens the target, Exit ends the program and saves."""
    start_sni(s)
    open_tray_menu(s)
    s.xdo("key", "Down", "Return")  # the first item, "Run"
    s.wait_launches(1, 5)
    wait_for(lambda: not s.mapped(), 3, "Run to send the window to the tray")
    time.sleep(0.5)
    check(len(s.launches()) == 1, f"{len(s.launches())} launches for one Run")
    open_tray_menu(s)
    s.xdo("key", "Down", "Down", "Return")  # the second, "Exit"
    check(s.wait_exit() == 0, f"exit status {s.process.returncode} after Exit")
    s.expect_settings({("user", "spntime"): "600", ("user", "edtpath"): s.target,
                       ("timer", "enabled"): "1"})


def case_sni_task_list(s):
    """The task list has no button for the main window, shown at start or from the tray."""
    start_sni(s)
    expect_no_task_button(s, "the main window at start")
    s.click_tray(1)
    wait_for(lambda: not s.mapped(), 3, "a click to hide the window")
    s.click_tray(1)
    wait_for(lambda: s.mapped(), 3, "a click to show the window")
    s.activate()
    expect_no_task_button(s, "the main window shown from the tray and activated")
    # Another program's window gets a button: the task list is watching.
    other = subprocess.Popen(["xmessage", "another program"], stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=s.env)
    try:
        wait_for(s.desktop.xfce_panel.task_buttons_shown, 5, "a task button for xmessage")
    finally:
        other.terminate()
        other.wait()


def check_dialog_task_button(s, centre, what):
    start_sni(s)
    s.click_client(*centre)
    dialog = wait_for(lambda: other_window(s), 5, what)
    expect_no_task_button(s, what)
    s.xdo("windowactivate", "--sync", dialog, check=False)
    s.xdo("key", "Escape")
    wait_for(lambda: other_window(s) is None, 5, f"{what} to close")


def case_sni_about_task_list(s):
    """The About box gets no task button of its own."""
    check_dialog_task_button(s, ABOUT_CENTRE, "the About box")


def case_sni_browse_task_list(s):
    """The Browse dialog gets no task button of its own."""
    check_dialog_task_button(s, BROWSE_CENTRE, "the Browse dialog")


def case_sni_panel_restart(s):
    """The panel ending and starting again (a new tray host) gets the icon back; clicks work."""
    start_sni(s)
    s.desktop.xfce_panel.stop()
    time.sleep(1)
    s.desktop.xfce_panel.start()
    item = wait_for(lambda: item_of(s.env, s.process.pid), 10,
                    "the item to register with the new watcher")
    check(item[1] == "/StatusNotifierItem", f"item registered again as {item}")
    wait_for(s.tray_icon_centre, 10, "the icon in the new panel's tray")
    if not s.mapped():
        s.click_tray(1)
        wait_for(lambda: s.mapped(), 3, "a click to show the window")
    s.click_tray(1)
    wait_for(lambda: not s.mapped(), 3, "a click on the new icon to hide the window")
    s.click_tray(1)
    wait_for(lambda: s.mapped(), 3, "a click on the new icon to show the window")
    check(s.launches() == [], "a single click opened the target")


# A saved place in the middle of the screen, away from panels: left, top,
# width, height of the outer rectangle.
PLACE = (300, 200, 400, 160)


def write_place(s):
    s.write_settings(Left=PLACE[0], Top=PLACE[1], Width=PLACE[2], Height=PLACE[3], Maximized=0,
                     spnTime=600, edtPath=s.target, RunOnce=0, MakeNoise=0, Enabled=1)


def check_restarts(s):
    """Five starts and ends: the frame shows at the saved place each time and
    the same place is saved again."""
    write_place(s)
    for run in range(1, 6):
        s.start()
        frame = wait_for(s.settled_frame, 5, "the window to settle")
        s.process.send_signal(signal.SIGTERM)
        check(s.wait_exit() == 0, f"exit status {s.process.returncode} after SIGTERM")
        check(frame == PLACE, f"start {run}: frame {frame}, the settings said {PLACE}")
        check(s.saved_place() == PLACE, f"start {run}: saved {s.saved_place()}, read {PLACE}")


def check_tray_cycles(s):
    """Three hides and shows from the tray put the frame back where it was;
    Exit while hidden saves that place."""
    write_place(s)
    s.start()
    frame = wait_for(s.settled_frame, 5, "the window to settle")
    for cycle in range(1, 4):
        s.click_tray(1)
        wait_for(lambda: not s.mapped(), 3, f"click {cycle} to hide the window")
        s.click_tray(1)
        wait_for(lambda: s.mapped(), 3, f"click {cycle} to show the window")
        shown = wait_for(s.settled_frame, 5, "the window to settle")
        check(shown == frame, f"cycle {cycle}: frame {shown}, before {frame}")
    s.click_tray(1)
    wait_for(lambda: not s.mapped(), 3, "a click to hide the window")
    s.process.send_signal(signal.SIGTERM)
    check(s.wait_exit() == 0, f"exit status {s.process.returncode} after SIGTERM")
    check(s.saved_place() == PLACE, f"saved {s.saved_place()} from the tray, read {PLACE}")


def case_placement_restarts(s):
    """openbox: five restarts leave the saved place as it was."""
    check_restarts(s)


def case_placement_tray_cycles(s):
    """openbox and trayer: hide and show from the tray keep the frame's place."""
    check_tray_cycles(s)


def case_sni_placement_restarts(s):
    """openbox with xfce4-panel: five restarts leave the saved place as it was."""
    check_restarts(s)


def case_sni_placement_tray_cycles(s):
    """xfce4-panel's tray: hide and show keep the frame's place."""
    check_tray_cycles(s)


def case_title_double_click(s):
    """A double click on the title bar does not maximize the window (it has
    no maximize button), and leaves it where it was."""
    write_place(s)
    s.start()
    frame = wait_for(s.settled_frame, 5, "the window to settle")
    x, y, _, _ = s.client_geometry()
    top = s.frame_extents()[2]
    s.xdo("mousemove", str(x + 60), str(y - top // 2), "click", "--repeat", "2", "--delay", "80",
          "1")
    time.sleep(1)
    check(not {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} & s.wm_state(),
          f"the window is maximized: {sorted(s.wm_state())}")
    check(s.frame() == frame, f"frame {s.frame()} after the double click, before {frame}")


MAXIMIZED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}


def case_maximized_start_restored(s):
    """A maximized start (Maximized=1) shows maximized; once the user has
    restored the window, a maximize the settings did not ask for (a title
    bar's double click, a window manager's button) is undone again, as on
    any other start; and the restored window is saved as not maximized."""
    s.write_settings(Maximized=1, spnTime=600, edtPath=s.target, RunOnce=0, MakeNoise=0,
                     Enabled=1)
    s.start()
    wait_for(lambda: MAXIMIZED <= s.wm_state(), 5, "the maximized start")
    s.x_tool("wmctrl", "-i", "-r", s.window, "-b", "remove,maximized_vert,maximized_horz")
    wait_for(lambda: not MAXIMIZED & s.wm_state(), 5, "the restore")
    time.sleep(0.5)
    check(not MAXIMIZED & s.wm_state(), f"the restore was undone: {sorted(s.wm_state())}")
    x, y, w, h = wait_for(s.settled_frame, 5, "the restored window to settle")
    check(x >= 0 and y >= 0 and x + w <= SCREEN_W and y + h <= SCREEN_H,
          f"restored to {(x, y, w, h)}, not wholly on the {SCREEN_W} x {SCREEN_H} screen")
    s.x_tool("wmctrl", "-i", "-r", s.window, "-b", "add,maximized_vert,maximized_horz")
    time.sleep(1)
    check(not MAXIMIZED & s.wm_state(),
          f"a maximize after the restore stays: {sorted(s.wm_state())}")
    s.process.send_signal(signal.SIGTERM)
    check(s.wait_exit() == 0, f"exit status {s.process.returncode} after SIGTERM")
    s.expect_settings({("windowstate", "maximized"): "0"})


def case_no_tray_noise_minimizes(s):
    """Without a tray, every time-up leaves the window minimized (iconic),
    with "make noise" (which shows the window first) as without it."""
    s.write_settings(spnTime=3, edtPath=s.target, RunOnce=0, MakeNoise=1, Enabled=1)
    s.start(tray=False)
    states = []
    for time_up in range(1, 5):
        s.wait_launches(time_up, 8)
        time.sleep(1)  # past any show and minimize the time-up makes
        out = s.prop(s.window, "WM_STATE")
        states.append(re.search(r"window state: (\w+)", out).group(1))
    check(states == ["Iconic"] * 4, f"WM_STATE one second after each time-up: {states}")


# Cases that show a known fault and fail until it is mended: case -> the fault.
# Such a case passes when its task-list check fails and fails when it passes;
# remove its entry when the fault is mended.
KNOWN_FAULTS = {}


CASES = {
    "first_start": case_first_start,
    "interval": case_interval,
    "run_once": case_run_once,
    "execute_now_enter": case_execute_now_enter,
    "tray": case_tray,
    "tray_late": case_tray_late,
    "auto_run": case_auto_run,
    "close_box": case_close_box,
    "sigterm": case_sigterm,
    "quit_during_error_box": case_quit_during_error_box,
    "hints_at_map": case_hints_at_map,
    "dialogs_belong_to_the_window": case_dialogs_belong_to_the_window,
    "placement_restarts": case_placement_restarts,
    "placement_tray_cycles": case_placement_tray_cycles,
    "title_double_click": case_title_double_click,
    "maximized_start_restored": case_maximized_start_restored,
    "no_tray_noise_minimizes": case_no_tray_noise_minimizes,

    "sni_click": case_sni_click,
    "sni_double_click": case_sni_double_click,
    "sni_menu": case_sni_menu,
    "sni_task_list": case_sni_task_list,
    "sni_about_task_list": case_sni_about_task_list,
    "sni_browse_task_list": case_sni_browse_task_list,
    "sni_panel_restart": case_sni_panel_restart,
    "sni_placement_restarts": case_sni_placement_restarts,
    "sni_placement_tray_cycles": case_sni_placement_tray_cycles,
}

TOOLS = ["Xvfb", "openbox", "trayer", "xdotool", "xprop", "xwininfo", "wmctrl", "desktop-file-validate",
         "xfce4-panel", "dbus-run-session", "dbus-send", "xwd", "xmessage"]


def new_session(exe, name):
    return (XfceSession if name.startswith("sni_") else OpenboxSession)(exe, name)


if __name__ == "__main__":
    sys.exit(cases.main(__doc__, CASES, TOOLS, new_session,
                        logs=("zephrant.log", "openbox.log", "trayer.log", "xfce4-panel.log"),
                        known_faults={name: (TaskButtonShown, what)
                                      for name, what in KNOWN_FAULTS.items()}))
