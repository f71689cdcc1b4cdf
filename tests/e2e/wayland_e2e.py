"""End-to-end checks of the real zephrant executable on Wayland, with no X server.

Each case gets a session of its own: sway with its headless backend, waybar
as the bar whose tray hosts StatusNotifierItems and a private session bus,
run as an unprivileged user (sway refuses root) in a runtime folder of its
own. The program is read through sway's tree (swaymsg) and driven over
D-Bus, as the bar would drive it; grim takes a screenshot for the log.

Usage: python3 -m e2e.wayland_e2e --exe PATH [--case NAME ...] [--shots DIR] [--keep] | --list
"""

import os
import secrets
import signal
import subprocess
import sys
import time

from desktops import cases
from desktops.common import SCREEN, check
from desktops.openbox import XServer
from desktops.session import Session, wait_for
from desktops.sway import SwaySession

APP_ID = "io.github.zephrant.Zephrant"


def case_wayland_window(s, shots):
    """The toplevel has the app id and the countdown title, which changes every second."""
    s.write_settings(spnTime=600, edtPath=s.target, RunOnce=0, MakeNoise=0, Enabled=1)
    s.start()
    node = s.toplevel()
    check(node.get("app_id") == APP_ID, f"app_id {node.get('app_id')!r}, expected {APP_ID}")
    check(node.get("visible"), "the toplevel is not visible")
    check(not node.get("window_properties"), "the program runs through X11, not on Wayland")
    first = s.remaining()
    check(590 <= first <= 600, f"countdown {first} s at start, expected just under 600")
    seen = {first}
    deadline = time.monotonic() + 3.5
    while time.monotonic() < deadline:
        seen.add(s.remaining())
        time.sleep(0.2)
    check(len(seen) >= 3 and max(seen) - min(seen) <= 5,
          f"the title counted {sorted(seen, reverse=True)} in 3.5 s")
    with open(f"/proc/{s.process.pid}/environ", "rb") as environ:
        check(b"\0DISPLAY=" not in b"\0" + environ.read(), "the program was given DISPLAY")
    # sway draws the frames, so the window needs no EGL driver (Mesa and LLVM, 50 MiB).
    with open(f"/proc/{s.process.pid}/maps") as maps:
        driver = sorted({line.split()[-1] for line in maps
                         if "/dri/" in line or "libLLVM" in line or "libEGL_mesa" in line})
    check(not driver, f"the program loaded an EGL driver, though sway draws its frames: {driver}")
    path = os.path.join(shots, "wayland_window.png")
    size = s.desktop.screenshot(path)
    check(size == SCREEN, f"screenshot {size}, the output is {SCREEN}")
    print(f"screenshot: {path}", flush=True)


def case_wayland_activate(s, shots):
    """Activate on the StatusNotifierItem hides the window, the next shows it again;
    the saved position, which Wayland never tells, is saved again as it was."""
    s.write_settings(Left=100, Top=120, Width=400, Height=150, Maximized=0, spnTime=600,
                     edtPath=s.target, RunOnce=0, MakeNoise=0, Enabled=1)
    s.start()
    s.activate_item()
    wait_for(lambda: s.toplevel() is None, 3, "Activate to hide the window")
    time.sleep(1)
    check(s.toplevel() is None, "the hidden window came back by itself")
    s.activate_item()
    node = wait_for(s.toplevel, 3, "a second Activate to show the window")
    check(node.get("app_id") == APP_ID, f"app_id {node.get('app_id')!r} after showing")
    check(s.launches() == [], "a single Activate opened the target")
    s.process.send_signal(signal.SIGTERM)
    check(s.wait_exit() == 0, f"exit status {s.process.returncode} after SIGTERM")
    s.expect_settings({("windowstate", "left"): "100", ("windowstate", "top"): "120",
                       ("user", "spntime"): "600"})


def case_wayland_interval(s, shots):
    """At interval 3 the target opens about every 3 s and the window goes to the tray;
    the target gets none of the variables that told Qt how to run the program."""
    with open(s.target, "a") as script:
        # Renamed into place: a later launch may be writing while it is read.
        script.write('env > "$0.$$" && mv "$0.$$" "$(dirname "$0")/target environment"\n')
    s.write_settings(spnTime=3, edtPath=s.target, RunOnce=0, MakeNoise=0, Enabled=1)
    s.start()
    first = s.wait_launches(1, 8)[0] - s.started
    check(1.5 <= first <= 6, f"first launch {first:.1f} s after the start, expected about 3")
    wait_for(lambda: s.toplevel() is None, 3, "the window to go to the tray after a time-up")
    times = s.wait_launches(3, 10)
    gaps = [round(b - a, 2) for a, b in zip(times, times[1:])]
    check(all(2.5 <= g <= 3.7 for g in gaps), f"launches not 3 s apart: gaps {gaps}")
    with open(os.path.join(s.root, "target environment")) as environment:
        names = {line.split("=", 1)[0] for line in environment if "=" in line}
    check("WAYLAND_DISPLAY" in names, "the target's environment lacks the session's variables")
    leaked = names & {"QT_QPA_PLATFORM", "QT_WAYLAND_DISABLE_WINDOWDECORATION"}
    check(not leaked, f"the target got the program's own Qt settings: {sorted(leaked)}")


PLACE = {"Left": 100, "Top": 120, "Width": 400, "Height": 150}
# A tiled window takes the size of its tile, which would be saved: float it,
# as a sway user does with a small window like this.
FLOATING = f'for_window [app_id="{APP_ID}"] floating enable\n'


def saved_place(s):
    saved = s.saved_settings()["windowstate"]
    return {k: int(saved[k.lower()]) for k in PLACE}


def case_wayland_placement(s, shots):
    """Five starts and ends, and three hides and shows by Activate in one of
    them: the saved place stays as it was read, and the window keeps its size."""
    s.write_settings(**PLACE, Maximized=0, spnTime=600, edtPath=s.target, RunOnce=0,
                     MakeNoise=0, Enabled=1)
    for run in range(1, 6):
        s.start(FLOATING)
        # The client's own size: sway may list a new toplevel for a moment
        # before its rules give it the title bar, which changes "rect".
        size = wait_for(s.toplevel, 5, "the toplevel")["window_rect"]
        if run == 1:
            for cycle in range(1, 4):
                s.activate_item()
                wait_for(lambda: s.toplevel() is None, 3, f"Activate {cycle} to hide the window")
                s.activate_item()
                shown = wait_for(s.toplevel, 3, f"Activate {cycle} to show the window")
                shown = shown["window_rect"]
                check((shown["width"], shown["height"]) == (size["width"], size["height"]),
                      f"cycle {cycle}: size {shown}, before {size}")
        s.process.send_signal(signal.SIGTERM)
        check(s.wait_exit() == 0, f"exit status {s.process.returncode} after SIGTERM")
        check(saved_place(s) == PLACE, f"start {run}: saved {saved_place(s)}, read {PLACE}")
        s.desktop.stop()
        s.desktop = None


def free_x_display():
    """A DISPLAY with no X server behind it."""
    number = 93
    while os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
        number += 1
    return f":{number}"


class StaleXAuthority(XServer):
    """An Xvfb that wants a cookie, and an XAUTHORITY file with another one, as
    a display left over from an earlier login gives; with, its variables."""

    def __init__(self, root):
        self.server_auth = os.path.join(root, "server.auth")
        self.client_auth = os.path.join(root, "stale.auth")
        super().__init__(root, "-auth", self.server_auth)

    def start(self):
        for path in (self.server_auth, self.client_auth):
            subprocess.run(["xauth", "-q", "-f", path, "add", ":0", ".", secrets.token_hex(16)],
                           stdin=subprocess.DEVNULL, capture_output=True, check=True)
        super().start()

    def __enter__(self):
        super().__enter__()
        return {"DISPLAY": self.display, "XAUTHORITY": self.client_auth}


def case_wayland_x11_refused(s, shots):
    """An X server that refuses our XAUTHORITY gives way to the Wayland socket beside it."""
    s.write_settings(spnTime=600, edtPath=s.target, RunOnce=0, MakeNoise=0, Enabled=1)
    with StaleXAuthority(s.root) as stale:
        s.start(extra_env=stale)
        node = s.toplevel()
        check(not node.get("window_properties"), "the program runs through X11, not on Wayland")


def case_no_display(s, shots):
    """With neither an X display that lets us in nor a Wayland socket: one clear
    line, a failure status (never Qt's abort)."""
    runtime = s.install.runtime
    base = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": s.install.home,
            "XDG_RUNTIME_DIR": runtime, "LC_ALL": "C.UTF-8"}

    def run(extra):
        return subprocess.run([s.exe], cwd=s.root, env={**base, **extra},
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=20)
    with StaleXAuthority(s.root) as stale:
        outcomes = [(extra, run(extra)) for extra in (
            {}, {"XDG_SESSION_TYPE": "wayland"},
            {"XDG_SESSION_TYPE": "wayland", "WAYLAND_DISPLAY": "wayland-7"},
            {"WAYLAND_DISPLAY": os.path.join(runtime, "gone")},
            {"DISPLAY": free_x_display()}, stale)]
    for extra, result in outcomes:
        lines = (result.stdout + result.stderr).splitlines()
        check(result.returncode == 1, f"exit status {result.returncode} with {extra}")
        check(len(lines) == 1 and "display" in lines[0],
              f"with {extra} the program said {lines}, expected one line about the display")


CASES = {
    "wayland_window": case_wayland_window,
    "wayland_activate": case_wayland_activate,
    "wayland_interval": case_wayland_interval,
    "wayland_placement": case_wayland_placement,
    "wayland_x11_refused": case_wayland_x11_refused,
    "no_display": case_no_display,
}

TOOLS = ["sway", "swaymsg", "waybar", "grim", "dbus-run-session", "dbus-send", "Xvfb", "xauth"]


def new_session(exe, name):
    return (Session if name == "no_display" else SwaySession)(exe, name)


if __name__ == "__main__":
    sys.exit(cases.main(__doc__, CASES, TOOLS, new_session,
                        logs=("zephrant.log", "sway.log", "waybar.log"), shots=True,
                        shots_default=os.getcwd()))
