"""A private X desktop and runs of the real program on it.

Desktop: Xvfb on a free display with openbox as the window manager (and
trayer as a notification area when asked), stopped again in reverse order.
Install: a copy of the executable in a fresh folder with a blank in its name,
so that its settings.ini lands there, with a private HOME and XDG folders.
Also the X client tools that read and drive the desktop, and the command line
and PASS/FAIL lines of the scripts that run named cases.
Used by the end-to-end cases, the reliability checks and the benchmarks.
"""

import argparse
import os
import re
import select
import shutil
import subprocess
import sys
import time
import traceback

TITLE_PREFIX = "[Quarn Zephrant]      "
TITLE_RE = re.compile(re.escape(TITLE_PREFIX) +
                      r"Countdown in: (-?\d+)d:(-?\d+)h:(-?\d+)m:(-?\d+)s$")
SCREEN = (1280, 800)
# Variables of the session this runs in that would lead a program on the
# private display to the real one, its bus or its settings.
FOREIGN = ("XDG_", "QT_", "WAYLAND", "DBUS_", "SESSION_MANAGER", "XAUTHORITY", "DISPLAY")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(predicate, timeout, what, interval=0.02):
    """Polls predicate until it returns something truthy; returns that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def tool(*args, env, check=True, timeout=20):
    """Runs an X client tool and returns its standard output."""
    result = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                            env=env, timeout=timeout)
    if check and result.returncode != 0:
        raise Failure(f"{' '.join(args)} failed ({result.returncode}): {result.stderr.strip()}")
    return result.stdout if result.returncode == 0 else ""


class Desktop:
    """Xvfb, openbox and, with tray, trayer; usable with "with" or through
    start() and stop(). env adds variables to the desktop's own environment
    (a desktop that serves one install may share that install's HOME)."""

    def __init__(self, workdir, tray=False, env=None):
        self.workdir = workdir
        self.tray = tray
        self.processes = []
        self.trayer = None
        self.panel = None
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(FOREIGN)}
        self.env.update(env or {})

    def _spawn(self, name, args, **kwargs):
        with open(os.path.join(self.workdir, name + ".log"), "ab") as log:
            process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=subprocess.STDOUT, env=self.env,
                                       start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        read_end, write_end = os.pipe()
        try:
            xvfb = self._spawn("xvfb", [
                "Xvfb", "-displayfd", str(write_end), "-screen", "0",
                f"{SCREEN[0]}x{SCREEN[1]}x24", "-dpi", "96", "-nolisten", "tcp", "-noreset"
            ], pass_fds=(write_end,))
            os.close(write_end)
            write_end = -1
            number = b""
            deadline = time.monotonic() + 15
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([read_end], [], [],
                                            max(deadline - time.monotonic(), 0))
                chunk = os.read(read_end, 16) if ready else b""
                if not chunk:
                    raise Failure(f"Xvfb gave no display number (exit {xvfb.poll()})")
                number += chunk
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)
        self.env["DISPLAY"] = ":" + number.decode().strip()

        self._spawn("openbox", ["openbox", "--sm-disable"])
        wait_for(lambda: "window id" in tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK",
                                             env=self.env, check=False), 10, "openbox")
        # openbox announces itself before its event loop runs, and a window
        # mapped in between is never managed; a desktop switch that it carries
        # out shows that the loop runs.
        for desktop in ("1", "0"):
            wait_for(lambda: self._switch_desktop(desktop), 10, "openbox's event loop")
        if self.tray:
            self.start_tray()

    def start_tray(self):
        # Should trayer's panel still not show, a fresh trayer is a cheap cure.
        for attempt in range(3):
            self.trayer = self._spawn("trayer", [
                "trayer", "--SetDockType", "true", "--SetPartialStrut", "false", "--edge", "top",
                "--align", "left", "--widthtype", "request", "--height", "24", "--transparent",
                "false"
            ])  # top left, away from where the program places its window
            try:
                self.panel = wait_for(self._visible_panel, 4, "the trayer panel")
                return
            except Failure:
                if attempt == 2:
                    raise
                print("trayer's panel did not show; starting it again", flush=True)
                self.stop_tray()

    def stop_tray(self):
        self.trayer.terminate()
        self.trayer.wait()
        self.processes.remove(self.trayer)
        self.trayer = self.panel = None
        wait_for(lambda: not self._visible_panel(), 5, "the trayer panel to go")

    def _switch_desktop(self, desktop):
        tool("xdotool", "set_desktop", desktop, env=self.env, check=False)
        deadline = time.monotonic() + 0.3
        while time.monotonic() < deadline:
            if tool("xdotool", "get_desktop", env=self.env, check=False).strip() == desktop:
                return True
            time.sleep(0.02)
        return False

    def _visible_panel(self):
        found = tool("xdotool", "search", "--all", "--onlyvisible", "--classname", "^panel$",
                     env=self.env, check=False).split()
        return found[0] if found else None

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        for process in reversed(self.processes):
            try:
                process.wait(timeout=3)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.processes = []


class Install:
    """The executable copied into a folder of its own, with its own HOME."""

    def __init__(self, exe, root, name="zephrant"):
        self.root = root
        self.app_dir = os.path.join(root, "app folder")
        self.home = os.path.join(root, "home")
        self.config = os.path.join(self.home, ".config")
        self.data = os.path.join(self.home, ".local", "share")
        self.runtime = os.path.join(root, "runtime")
        for folder in (self.app_dir, self.config, self.data, self.runtime):
            os.makedirs(folder, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        self.exe = os.path.join(self.app_dir, name)
        shutil.copy2(exe, self.exe)
        self.settings = os.path.join(self.app_dir, "settings.ini")

    def variables(self):
        """What the install's environment sets on top of the desktop's."""
        return {
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config,
            "XDG_DATA_HOME": self.data,
            "XDG_RUNTIME_DIR": self.runtime,
            "QT_QPA_PLATFORM": "xcb",
            # No session bus: the tray icon takes the XEmbed path and nothing
            # autostarts a bus daemon that would outlive the run.
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.runtime, "no-bus"),
            "LC_ALL": "C.UTF-8",
        }

    def environment(self, desktop):
        return {**desktop.env, **self.variables()}

    def start(self, desktop, env=None, log_name="zephrant.log"):
        with open(os.path.join(self.root, log_name), "ab") as log:
            return subprocess.Popen([self.exe], cwd=self.root, stdin=subprocess.DEVNULL,
                                    stdout=log, stderr=subprocess.STDOUT,
                                    env=env or self.environment(desktop),
                                    start_new_session=True)


def main_windows(desktop, pid=None, visible=True):
    """The main window ids (as text) of the program with that process id, or
    of any instance when pid is None."""
    args = ["xdotool", "search", "--all"]
    if pid is not None:
        args += ["--pid", str(pid)]
    if visible:
        args.append("--onlyvisible")
    return tool(*args, "--name", r"^\[Quarn Zephrant\]", env=desktop.env, check=False).split()


def main_window(desktop, pid=None, visible=True):
    """The first of main_windows(); None while there is none."""
    found = main_windows(desktop, pid, visible)
    return found[0] if found else None


def wait_main_window(desktop, process, timeout=15, pid=None, visible=True):
    """Waits for the one main window of process (whose program may run as pid,
    for a process that is a wrapper such as strace)."""
    def found():
        if process.poll() is not None:
            raise Failure(f"zephrant exited early with {process.returncode}")
        windows = main_windows(desktop, pid or process.pid, visible)
        return windows[0] if len(windows) == 1 else None
    return wait_for(found, timeout, "the main window")


def title(desktop, window):
    out = tool("xprop", "-id", window, "_NET_WM_NAME", env=desktop.env, check=False)
    match = re.search(r'= "(.*)"$', out.strip())
    return match.group(1) if match else None


def countdown(text):
    """The seconds left that a main window's title shows; None for another title."""
    match = TITLE_RE.match(text or "")
    if not match:
        return None
    d, h, m, s = (int(g) for g in match.groups())
    return ((d * 24 + h) * 60 + m) * 60 + s


def activate(desktop, window):
    """Gives window the focus and waits until it has it."""
    tool("xdotool", "windowactivate", "--sync", window, env=desktop.env)
    wait_for(lambda: tool("xdotool", "getactivewindow", env=desktop.env,
                          check=False).strip() == window, 5, "the main window to become active")


# --- scripts that run named cases ---------------------------------------------


def case_arguments(doc, cases, more=None):
    """The command line shared by the case scripts: --exe, --case (repeatable),
    --list and --keep, plus what more(parser) adds. --list prints the case
    names and exits; otherwise --exe is required and made absolute."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--exe", help="the zephrant executable")
    parser.add_argument("--case", action="append", choices=sorted(cases),
                        help="run only this case (repeatable); all by default")
    parser.add_argument("--list", action="store_true", help="print the case names")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folders")
    if more:
        more(parser)
    args = parser.parse_args()
    if args.list:
        print("\n".join(cases))
        sys.exit(0)
    if not args.exe:
        parser.error("--exe is required")
    args.exe = os.path.abspath(args.exe)
    return args


def run_reported(name, body, on_failure=None):
    """Runs body() and prints PASS or FAIL with the time it took; returns
    whether it passed. The harness's own faults fail the case too, with their
    traceback; on_failure() may add to a failure's report."""
    began = time.monotonic()
    try:
        body()
    except Exception as failure:
        detail = failure if isinstance(failure, Failure) else traceback.format_exc()
        print(f"FAIL {name} ({time.monotonic() - began:.1f} s): {detail}", flush=True)
        if on_failure:
            on_failure()
        return False
    print(f"PASS {name} ({time.monotonic() - began:.1f} s)", flush=True)
    return True
