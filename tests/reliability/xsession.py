"""A private X desktop and runs of the real program on it.

Desktop: Xvfb on a free display with openbox as the window manager (and
trayer as a notification area when asked), stopped again in reverse order.
Install: a copy of the executable in a fresh folder with a blank in its name,
so that its settings.ini lands there, with a private HOME and XDG folders.
Used by the reliability checks and by the benchmarks.
"""

import os
import re
import select
import shutil
import subprocess
import tempfile
import time

TITLE_PREFIX = "[Quarn Zephrant]      "
SCREEN = (1280, 800)


class Failure(Exception):
    pass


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
    def __init__(self, workdir, tray=False):
        self.workdir = workdir
        self.tray = tray
        self.processes = []
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("XDG_", "QT_", "WAYLAND", "DBUS_", "SESSION_MANAGER",
                                         "DISPLAY"))}

    def _spawn(self, name, args, **kwargs):
        with open(os.path.join(self.workdir, name + ".log"), "ab") as log:
            process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=subprocess.STDOUT, env=self.env,
                                       start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def _start(self):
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
        # openbox announces itself before its event loop runs; a desktop
        # switch that it carries out shows that the loop runs.
        for desktop in ("1", "0"):
            wait_for(lambda: self._switch_desktop(desktop), 10, "openbox's event loop")
        if self.tray:
            self._spawn("trayer", ["trayer", "--SetDockType", "true", "--SetPartialStrut",
                                   "false", "--edge", "top", "--align", "left", "--widthtype",
                                   "request", "--height", "24", "--transparent", "false"])
            wait_for(lambda: tool("xdotool", "search", "--all", "--onlyvisible", "--classname",
                                  "^panel$", env=self.env, check=False).strip(), 10, "trayer")

    def _switch_desktop(self, desktop):
        tool("xdotool", "set_desktop", desktop, env=self.env, check=False)
        deadline = time.monotonic() + 0.3
        while time.monotonic() < deadline:
            if tool("xdotool", "get_desktop", env=self.env, check=False).strip() == desktop:
                return True
            time.sleep(0.02)
        return False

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

    def environment(self, desktop):
        env = dict(desktop.env)
        env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config,
            "XDG_DATA_HOME": self.data,
            "XDG_RUNTIME_DIR": self.runtime,
            "QT_QPA_PLATFORM": "xcb",
            # No session bus: nothing autostarts a bus daemon that would
            # outlive the run.
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.runtime, "no-bus"),
            "LC_ALL": "C.UTF-8",
        })
        return env

    def start(self, desktop, env=None, log_name="zephrant.log"):
        with open(os.path.join(self.root, log_name), "ab") as log:
            return subprocess.Popen([self.exe], cwd=self.root, stdin=subprocess.DEVNULL,
                                    stdout=log, stderr=subprocess.STDOUT,
                                    env=env or self.environment(desktop),
                                    start_new_session=True)


def main_window(desktop, pid=None, visible=True):
    """The main window id (as text) of the program with that process id, or of
    any instance when pid is None; None while there is none."""
    args = ["xdotool", "search", "--all"]
    if pid is not None:
        args += ["--pid", str(pid)]
    if visible:
        args.append("--onlyvisible")
    found = tool(*args, "--name", r"^\[Quarn Zephrant\]", env=desktop.env, check=False).split()
    return found[0] if found else None


def wait_main_window(desktop, process, timeout=15, pid=None):
    """Waits for the main window of process (whose program may run as pid, for
    a process that is a wrapper such as strace)."""
    def found():
        if process.poll() is not None:
            raise Failure(f"zephrant exited early with {process.returncode}")
        return main_window(desktop, pid or process.pid)
    return wait_for(found, timeout, "the main window")


def title(desktop, window):
    out = tool("xprop", "-id", window, "_NET_WM_NAME", env=desktop.env, check=False)
    match = re.search(r'= "(.*)"$', out.strip())
    return match.group(1) if match else None


def fresh_root(prefix):
    return tempfile.mkdtemp(prefix=prefix)
