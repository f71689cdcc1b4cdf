"""One run of the program for one case: its own folder and install, a target
script that logs each launch, its settings.ini written and read back, and
its main window read through the X tools. Each desktop's module has the
subclass that starts the desktop and the program on it."""

import functools
import os
import re
import subprocess
import tempfile
import time

from desktops import common, x11
from desktops.common import Failure, check
from desktops.install import Install

# Buttons' centres in client coordinates of the 384 x 133 design.
AUTO_RUN_CENTRE = (325 + 58 // 2, 3 + 17 // 2)
ABOUT_CENTRE = (325 + 58 // 2, 20 + 17 // 2)
BROWSE_CENTRE = (360 + 24 // 2, 63 + 21 // 2)
SETTINGS_KEYS = {
    "windowstate": ["left", "top", "width", "height", "maximized"],
    "user": ["spntime", "edtpath", "runonce", "makenoise"],
    "timer": ["enabled"],
}
# Cases run side by side: they poll more gently than the desktops' own waits.
wait_for = functools.partial(common.wait_for, interval=0.05)


class Session:
    """One run of the program in its own folder; desktop and process come
    with the subclass's start(), env is the program's environment."""

    def __init__(self, exe, name):
        self.root = tempfile.mkdtemp(prefix=f"zephrant-e2e-{name}-")
        self.install = Install(exe, self.root, name=os.path.basename(exe))
        self.exe = self.install.exe
        self.config = self.install.config
        self.settings = self.install.settings
        self.launch_log = os.path.join(self.root, "launches.log")
        self.target = os.path.join(self.root, "target script.sh")
        with open(self.target, "w") as script:
            script.write('#!/bin/sh\ndate +%s.%N >> "$(dirname "$0")/launches.log"\n')
        os.chmod(self.target, 0o755)
        self.desktop = None
        self.process = None
        self.env = None

    # --- lifecycle -------------------------------------------------------

    def write_settings(self, **values):
        sections = {"WindowState": ["Left", "Top", "Width", "Height", "Maximized"],
                    "User": ["spnTime", "edtPath", "RunOnce", "MakeNoise"],
                    "Timer": ["Enabled"]}
        lines = []
        for section, keys in sections.items():
            present = [k for k in keys if k in values]
            if present:
                lines.append(f"[{section}]")
                lines += [f"{k}={values[k]}" for k in present]
        with open(self.settings, "w") as ini:
            ini.write("\n".join(lines) + "\n")
        # An old time stamp tells a file the program saved from the one written here.
        os.utime(self.settings, (0, 0))

    def launch(self, run_as=None):
        """Starts the program with env (as run_as's user); started is the
        time, on the target log's clock."""
        self.process = self.install.start(env=self.env, run_as=run_as)
        self.started = time.time()

    def wait_exit(self, timeout=10):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"zephrant still running {timeout} s after being asked to end")

    def end(self):
        """SIGTERM, as a logout sends it: the program saves and ends with 0."""
        self.process.terminate()
        check(self.wait_exit() == 0, f"exit status {self.process.returncode} after SIGTERM")

    def close(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.desktop:
            self.desktop.stop()

    def program_output(self):
        path = os.path.join(self.root, "zephrant.log")
        try:
            with open(path, errors="replace") as log:
                return log.read()[-3000:]
        except OSError:
            return ""

    # --- reading and driving an X server's windows ----------------------------

    def x_tool(self, *args, check=True):
        """Runs an X client tool with the program's environment."""
        return common.tool(*args, env=self.env, check=check)

    def xdo(self, *args, check=True):
        return self.x_tool("xdotool", *args, check=check)

    def prop(self, window, name):
        return self.x_tool("xprop", "-id", window, name)

    def title(self):
        title = x11.title(self.desktop, self.window)
        check(title is not None, "no _NET_WM_NAME on the main window")
        return title

    def remaining(self):
        """Seconds left according to the title."""
        title = self.title()
        seconds = common.countdown(title)
        check(seconds is not None, f"unexpected title {title!r}")
        return seconds

    def wm_state(self):
        out = self.prop(self.window, "_NET_WM_STATE")
        return set(re.findall(r"_NET_WM_STATE_\w+", out))

    def info(self, window):
        """xwininfo's fields for window. xwininfo also reads the window's
        parent: when the window manager takes the frame away in that moment
        (the window is hidden), the error names the frame, and a second
        read gets the window alone."""
        for attempt in range(5):
            try:
                out = self.x_tool("xwininfo", "-id", window)
                break
            except Failure as failure:
                named = re.search(r"X Error: .*?: (0x[0-9a-f]+)", str(failure))
                if attempt == 4 or not named or int(named.group(1), 16) == int(window, 0):
                    raise
                time.sleep(0.05)
        fields = dict(re.findall(r"^\s*([A-Za-z -]+):\s+(.*)$", out, re.M))
        return fields

    def mapped(self, window=None):
        return self.info(window or self.window).get("Map State") == "IsViewable"

    def client_geometry(self):
        info = self.info(self.window)
        return tuple(int(info[k]) for k in
                     ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

    def frame_extents(self):
        out = self.prop(self.window, "_NET_FRAME_EXTENTS")
        numbers = [int(n) for n in re.findall(r"\d+", out.split("=", 1)[-1])]
        check(len(numbers) == 4, f"no _NET_FRAME_EXTENTS: {out!r}")
        return numbers  # left, right, top, bottom

    def frame(self):
        """The main window's outer rectangle, frame included: x, y, width, height."""
        x, y, w, h = self.client_geometry()
        left, right, top, bottom = self.frame_extents()
        return x - left, y - top, w + left + right, h + top + bottom

    def settled_frame(self):
        """The outer rectangle once it has stayed the same for a moment; None before."""
        first = self.frame()
        time.sleep(0.3)
        return first if first == self.frame() else None

    def activate(self):
        x11.activate(self.desktop, self.window)

    def click_client(self, cx, cy):
        self.activate()
        self.xdo("mousemove", "--window", self.window, str(cx), str(cy), "click", "1")

    # --- the target's launches ------------------------------------------------

    def launches(self):
        try:
            with open(self.launch_log) as log:
                return [float(line) for line in log if line.strip()]
        except FileNotFoundError:
            return []

    def wait_launches(self, count, timeout):
        return wait_for(lambda: len(self.launches()) >= count and self.launches(), timeout,
                        f"{count} launch(es) of the target")

    # --- settings.ini -----------------------------------------------------------

    def saved_settings(self):
        """Section -> key -> value, names folded to lower case; duplicates fail."""
        check(os.path.exists(self.settings), "no settings.ini beside the executable")
        sections, current = {}, None
        with open(self.settings, encoding="utf-8", errors="replace") as ini:
            for raw in ini:
                line = raw.rstrip("\r\n")
                if line.startswith("[") and line.endswith("]"):
                    current = sections.setdefault(line[1:-1].lower(), {})
                elif "=" in line and current is not None:
                    key, value = line.split("=", 1)
                    check(key.lower() not in current, f"key {key} twice in settings.ini")
                    current[key.lower()] = value
        return sections

    def saved_place(self):
        saved = self.saved_settings()["windowstate"]
        return tuple(int(saved[k]) for k in ("left", "top", "width", "height"))

    def expect_settings(self, expected):
        saved = self.saved_settings()
        check(os.stat(self.settings).st_mtime > 0, "settings.ini was not saved")
        text = open(self.settings, errors="replace").read()
        for section, keys in SETTINGS_KEYS.items():
            for key in keys:
                check(key in saved.get(section, {}),
                      f"settings.ini lacks [{section}] {key}:\n{text}")
        wrong = {k: (saved[s][k], v) for (s, k), v in expected.items() if saved[s][k] != v}
        check(not wrong, f"settings.ini values (saved, expected): {wrong}\n{text}")
