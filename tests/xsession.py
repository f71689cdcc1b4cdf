"""Private desktops and runs of the real program on them.

Desktop: Xvfb on a free display with openbox as the window manager and, when
asked, a notification area: trayer (XEmbed), or xfce4-panel with its task
list and its StatusNotifierItem tray on a private session bus; stopped again
in reverse order. SwayDesktop: a headless sway (Wayland, no X server) with
waybar's tray, run as an unprivileged user.
Install: a copy of the executable in a fresh folder with a blank in its name,
so that its settings.ini lands there, with a private HOME and XDG folders.
Also the X client tools that read and drive the desktop, and the command line
and PASS/FAIL lines of the scripts that run named cases.
Used by the end-to-end cases, the reliability checks and the benchmarks.
"""

import argparse
import ctypes
import json
import os
import pwd
import re
import select
import shutil
import signal
import struct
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


def read_line_from(read_end, timeout, what):
    """One line from a pipe's read end (closed afterwards), within timeout."""
    text = b""
    deadline = time.monotonic() + timeout
    try:
        while not text.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(deadline - time.monotonic(), 0))
            chunk = os.read(read_end, 256) if ready else b""
            if not chunk:
                raise Failure(f"no {what} within {timeout} s")
            text += chunk
    finally:
        os.close(read_end)
    return text.decode().strip()


def stop_process(process, timeout=3):
    """Ends a process started in a session of its own, with everything in its
    process group (a bus daemon's services, a panel's plugins)."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            if process.poll() is None:
                process.send_signal(sig)  # it leads no group of its own
        except PermissionError:
            pass
        try:
            process.wait(timeout=timeout)
            return
        except subprocess.TimeoutExpired:
            pass


class SessionBus:
    """A private D-Bus session bus in dbus-run-session, held open by a child
    that reports the address and waits. The services that the bus starts
    (xfconfd) stay in its process group and end with it."""

    def __init__(self, spawn):
        self.spawn = spawn
        self.process = None
        self.address = None

    def start(self):
        read_end, write_end = os.pipe()
        try:
            self.process = self.spawn("dbus", [
                "dbus-run-session", "--", "sh", "-c",
                f'echo "$DBUS_SESSION_BUS_ADDRESS" >&{write_end}; exec sleep infinity'
            ], pass_fds=(write_end,))
        finally:
            os.close(write_end)
        self.address = read_line_from(read_end, 10, "session bus address")
        return self.address


def bus_call(env, *args, run_as=None, timeout=10):
    """dbus-send --print-reply on the session bus of env; the reply text, or
    None when the call failed (no such name or object yet)."""
    result = subprocess.run(["dbus-send", "--session", "--print-reply", *args],
                            stdin=subprocess.DEVNULL, capture_output=True, text=True, env=env,
                            timeout=timeout, **(run_as or {}))
    return result.stdout if result.returncode == 0 else None


WATCHER = "org.kde.StatusNotifierWatcher"


def registered_items(env, run_as=None):
    """The StatusNotifierItems that the watcher on env's bus knows, as
    (bus name, object path); None while there is no watcher."""
    reply = bus_call(env, f"--dest={WATCHER}", "/StatusNotifierWatcher",
                     "org.freedesktop.DBus.Properties.Get", f"string:{WATCHER}",
                     "string:RegisteredStatusNotifierItems", run_as=run_as)
    if reply is None:
        return None
    items = []
    for entry in re.findall(r'string "([^"]*)"', reply):
        name, slash, path = entry.partition("/")
        name = name.rstrip("@")  # GNOME's AppIndicator watcher writes "name@/path"
        items.append((name, slash + path if slash else "/StatusNotifierItem"))
    return items


def bus_name_pid(env, name, run_as=None):
    reply = bus_call(env, "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                     "org.freedesktop.DBus.GetConnectionUnixProcessID", f"string:{name}",
                     run_as=run_as)
    match = re.search(r"uint32 (\d+)", reply or "")
    return int(match.group(1)) if match else None


def item_of(env, pid, run_as=None):
    """The StatusNotifierItem registered by the process pid; None if none is."""
    for name, path in registered_items(env, run_as) or []:
        if bus_name_pid(env, name, run_as) == pid:
            return name, path
    return None


class ProcessSet:
    """Programs of a desktop, each in a session of its own with its output in
    workdir/NAME.log, ended together; usable with "with" or through start()
    and stop(). run_as holds Popen's user arguments (none by default)."""

    run_as = {}

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def _spawn(self, name, args, **kwargs):
        with open(os.path.join(self.workdir, name + ".log"), "ab") as log:
            process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=subprocess.STDOUT, env=self.env, cwd=self.workdir,
                                       start_new_session=True, **self.run_as, **kwargs)
        self.processes.append(process)
        return process


class Desktop(ProcessSet):
    """Xvfb, openbox and, with tray, a notification area: True or "trayer"
    for trayer, "xfce" for xfce4-panel on a private session bus (whose
    address is bus_address). env adds variables to the desktop's own
    environment (a desktop that serves one install may share that install's
    HOME)."""

    def __init__(self, workdir, tray=False, env=None):
        self.workdir = workdir
        self.tray = tray
        self.processes = []
        self.trayer = None
        self.panel = None
        self.bus_address = None
        self.xfce_panel = None
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(FOREIGN)}
        self.env.update(env or {})

    def start(self):
        read_end, write_end = os.pipe()
        try:
            xvfb = self._spawn("xvfb", [
                "Xvfb", "-displayfd", str(write_end), "-screen", "0",
                f"{SCREEN[0]}x{SCREEN[1]}x24", "-dpi", "96", "-nolisten", "tcp", "-noreset"
            ], pass_fds=(write_end,))
        except BaseException:
            os.close(read_end)
            raise
        finally:
            os.close(write_end)
        try:
            number = read_line_from(read_end, 15, "display number from Xvfb")
        except Failure as failure:
            raise Failure(f"{failure} (exit {xvfb.poll()})") from None
        self.env["DISPLAY"] = ":" + number

        self._spawn("openbox", ["openbox", "--sm-disable"])
        wait_for(lambda: "window id" in tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK",
                                             env=self.env, check=False), 10, "openbox")
        # openbox announces itself before its event loop runs, and a window
        # mapped in between is never managed; a desktop switch that it carries
        # out shows that the loop runs.
        for desktop in ("1", "0"):
            wait_for(lambda: self._switch_desktop(desktop), 10, "openbox's event loop")
        if self.tray == "xfce":
            self.bus_address = SessionBus(self._spawn).start()
            self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
            # GTK's accessibility bridge would start a bus of its own.
            self.env["NO_AT_BRIDGE"] = "1"
            self.xfce_panel = XfcePanel(self)
            self.xfce_panel.start()
        elif self.tray:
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
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except (ProcessLookupError, PermissionError):
                    process.terminate()
        for process in reversed(self.processes):
            try:
                process.wait(timeout=3)
            except subprocess.TimeoutExpired:
                stop_process(process, timeout=3)
        self.processes = []


class Image:
    """A window's pixels as xwd dumps them (ZPixmap); pixels compare as raw bytes."""

    def __init__(self, window, env):
        data = subprocess.run(["xwd", "-silent", "-id", window], stdin=subprocess.DEVNULL,
                              capture_output=True, env=env, timeout=20).stdout
        check(len(data) >= 100, f"xwd gave no image of window {window}")
        header = struct.unpack(">25I", data[:100])
        header_size, self.width, self.height = header[0], header[4], header[5]
        self.step = header[11] // 8  # bytes per pixel
        self.line = header[12]  # bytes per line
        start = header_size + header[19] * 12  # after the name and the colour map
        self.data = data[start:start + self.line * self.height]
        check(len(self.data) == self.line * self.height, "xwd's image is cut short")

    def pixel(self, x, y):
        at = y * self.line + x * self.step
        return self.data[at:at + self.step]

    def differing(self, x0, y0, x1, y1, reference):
        """How many pixels of the box [x0, x1) x [y0, y1) differ from reference."""
        return sum(self.pixel(x, y) != reference
                   for y in range(max(y0, 0), min(y1, self.height))
                   for x in range(max(x0, 0), min(x1, self.width)))


XFCE_PANEL_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="length" type="uint" value="100"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
    <property name="plugin-2" type="string" value="tasklist">
      <property name="show-handle" type="bool" value="false"/>
    </property>
  </property>
</channel>
"""


class XfcePanel:
    """xfce4-panel at the top of a Desktop: its tray (first, at the left, so
    that task buttons never move the icon) and its task list. The tray runs
    as an external plugin in a wrapper-2.0 window inside the panel; with one
    icon in it, that window's middle is the icon. Its configuration goes to
    the desktop's XDG_CONFIG_HOME, where xfconfd reads it."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.process = None
        self.window = None
        config = desktop.env.get("XDG_CONFIG_HOME") or os.path.join(desktop.env["HOME"], ".config")
        folder = os.path.join(config, "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "xfce4-panel.xml"), "w") as xml:
            xml.write(XFCE_PANEL_CONFIG)

    def start(self):
        env = self.desktop.env
        self.process = self.desktop._spawn("xfce4-panel", ["xfce4-panel"])
        self.window = wait_for(self._visible_panel, 15, "xfce4-panel's window")
        wait_for(lambda: registered_items(env) is not None, 10,
                 "the panel's StatusNotifierWatcher on the bus")

    def stop(self):
        stop_process(self.process)
        self.desktop.processes.remove(self.process)
        self.process = self.window = None
        wait_for(lambda: registered_items(self.desktop.env) is None, 5,
                 "the StatusNotifierWatcher to leave the bus")

    def _visible_panel(self):
        found = tool("xdotool", "search", "--all", "--onlyvisible", "--classname", "^xfce4-panel$",
                     env=self.desktop.env, check=False).split()
        return found[0] if found else None

    def tray_box(self):
        """The tray plugin's window in the panel: (id, x, y, width, height) in
        the panel's coordinates; None while it is not there."""
        tree = tool("xwininfo", "-tree", "-id", self.window, env=self.desktop.env, check=False)
        plug = (r'^\s+(0x[0-9a-f]+) .*\("wrapper-2\.0" "Wrapper-2\.0"\)'
                r'\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)')
        for window, w, h, x, y in re.findall(plug, tree, re.M):
            return window, int(x), int(y), int(w), int(h)
        return None

    def icon_centre(self):
        """Where the one icon in the tray is drawn, in screen coordinates (the
        panel is at the top left); None while the tray shows no icon."""
        box = self.tray_box()
        if box is None or box[3] < 16:
            return None
        window, x, y, w, h = box
        try:
            image = Image(window, self.desktop.env)
        except Failure:
            return None  # the tray window went as it was read
        drawn = image.differing(0, 0, image.width, image.height, image.pixel(0, 0))
        return (x + w // 2, y + h // 2) if drawn >= 30 else None

    def task_buttons_shown(self):
        """Whether anything is drawn in the task list, right of the tray; an
        empty task list is the bare panel."""
        box = self.tray_box()
        image = Image(self.window, self.desktop.env)
        left = (box[1] + box[3] + 4) if box else 0
        background = image.pixel(image.width - 2, image.height // 2)
        return image.differing(left, 2, image.width - 2, image.height - 3, background) > 0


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
        env = {**desktop.env, **self.variables()}
        if getattr(desktop, "bus_address", None):
            env["DBUS_SESSION_BUS_ADDRESS"] = desktop.bus_address
        return env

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


PR_SET_CHILD_SUBREAPER = 36


def _processes():
    """pid -> (state, parent pid) of every process on the system."""
    found = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue  # it ended as it was read
        found[int(name)] = (fields[0], int(fields[1]))
    return found


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            return cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return "?"


def descendants(root=None):
    """The running processes below root (this process by default), zombies aside."""
    root = root or os.getpid()
    table = _processes()
    children = {}
    for pid, (_, parent) in table.items():
        children.setdefault(parent, []).append(pid)
    found, pending = [], list(children.get(root, []))
    while pending:
        pid = pending.pop()
        pending += children.get(pid, [])
        if table[pid][0] != "Z":
            found.append(pid)
    return found


def reap_orphans(keep=()):
    """Reaps the ended children of this process that no Popen waits for:
    orphans adopted as their reaper."""
    for pid, (state, parent) in _processes().items():
        if parent == os.getpid() and state == "Z" and pid not in keep:
            try:
                os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                pass


class Leftovers:
    """The processes started below this one between its creation and
    check(): check() gives them time to go (a group's members end a moment
    after its leader), then kills and names those still running."""

    def __init__(self, grace=5):
        libc = ctypes.CDLL(None, use_errno=True)
        if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
            raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")
        self.grace = grace
        self.before = set(descendants())

    def _new(self):
        reap_orphans()
        return [pid for pid in descendants() if pid not in self.before]

    def check(self):
        """"" when nothing is left; else what was left, one process a line,
        all of it killed now."""
        deadline = time.monotonic() + self.grace
        left = self._new()
        while left and time.monotonic() < deadline:
            time.sleep(0.1)
            left = self._new()
        if not left:
            return ""
        report = "\n".join(f"  {pid} {command_line(pid)}" for pid in sorted(left))
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + 5
        while self._new() and time.monotonic() < deadline:
            time.sleep(0.05)
        return report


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


def missing_prerequisites(exe, tools):
    """Why the cases cannot run (the program is not built, tools are missing);
    None when they can."""
    if not (os.path.isfile(exe) and os.stat(exe).st_mode & 0o100):
        return f"{exe} is not built"
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        return f"missing tools: {' '.join(missing)} (scripts/install-deps.sh installs them)"
    return None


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


def run_known_fault(name, body, fault, what, on_failure=None):
    """Runs the case of a fault not mended yet: passes (XFAIL) when body()
    raises that fault, fails on anything else and when the fault is gone
    (XPASS: the case is then to be run as any other)."""
    began = time.monotonic()
    try:
        body()
    except fault as failure:
        print(f"XFAIL {name} ({time.monotonic() - began:.1f} s): {failure} "
              f"(known fault: {what})", flush=True)
        return True
    except Exception as failure:
        detail = failure if isinstance(failure, Failure) else traceback.format_exc()
        print(f"FAIL {name} ({time.monotonic() - began:.1f} s): {detail}", flush=True)
        if on_failure:
            on_failure()
        return False
    print(f"XPASS {name}: the known fault is mended; remove the case from KNOWN_FAULTS",
          flush=True)
    return False


def print_logs(folder, names, tail=2000):
    """The end of each log in folder that has something in it, for a failure's report."""
    for log in names:
        try:
            with open(os.path.join(folder, log), errors="replace") as text:
                end = text.read()[-tail:]
        except OSError:
            continue
        if end:
            print(f"--- {log} ---\n{end}", flush=True)


def run_session_cases(doc, cases, tools, new_session, logs, shots_default=None):
    """The main of a case script whose cases take (session, shots): each chosen
    case runs on a new session of its own (new_session(exe, name)); a failure
    prints the ends of the session's logs; the session's folder goes unless
    --keep. Returns the exit status."""
    def more(parser):
        parser.add_argument("--shots", default=shots_default,
                            help=f"folder for the screenshots (default: {shots_default or 'none taken'})")
    args = case_arguments(doc, cases, more)
    problem = missing_prerequisites(args.exe, tools)
    if problem:
        print(problem, file=sys.stderr)
        return 1
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
    results = []
    for name in args.case or cases:
        session = new_session(args.exe, name)
        leftovers = Leftovers()
        try:
            results.append(run_reported(name, lambda: cases[name](session, args.shots),
                                        lambda: print_logs(session.root, logs)))
        finally:
            session.close()
            left = leftovers.check()
            if left:
                print(f"FAIL {name}: the case left running (killed now):\n{left}", flush=True)
                results.append(False)
            if args.keep:
                print(f"kept {session.root}")
            else:
                shutil.rmtree(session.root, ignore_errors=True)
    return 0 if all(results) else 1


# --- a Wayland desktop: sway, headless ------------------------------------------

SESSION_USER = "zephrant-e2e"


def session_user():
    """How to run a program as the unprivileged user that a Wayland session
    needs: Popen arguments (empty when this is not root, which runs it
    itself), with the user's entry or None. As root, the user is made once
    (a system user without a home) and kept for later runs."""
    if os.geteuid() != 0:
        return {}, None
    deadline = time.monotonic() + 20
    while True:
        try:
            entry = pwd.getpwnam(SESSION_USER)
            break
        except KeyError:
            pass
        # Cases running side by side may both make it: useradd then fails on
        # the lock or the name, and the user is there a moment later.
        made = subprocess.run(["useradd", "--system", "--user-group", "--no-create-home",
                               "--home-dir", "/nonexistent", "--shell", "/usr/sbin/nologin",
                               SESSION_USER], stdin=subprocess.DEVNULL, capture_output=True,
                              text=True)
        if made.returncode != 0 and time.monotonic() > deadline:
            raise Failure(f"could not make the user {SESSION_USER}: {made.stderr.strip()}")
        if made.returncode != 0:
            time.sleep(0.2)
    return {"user": entry.pw_uid, "group": entry.pw_gid, "extra_groups": []}, entry


def give_to(entry, folder):
    """Makes a folder tree the session user's, so that the session can write there."""
    if entry is None:
        return
    for path, folders, files in os.walk(folder):
        for name in [path] + [os.path.join(path, n) for n in folders + files]:
            os.lchown(name, entry.pw_uid, entry.pw_gid)


SWAY_CONFIG = """xwayland disable
output HEADLESS-1 resolution {width}x{height}
"""
WAYBAR_CONFIG = {"layer": "top", "position": "top", "height": 26, "modules-left": [],
                 "modules-center": [], "modules-right": ["tray"],
                 "tray": {"icon-size": 18, "spacing": 4}}


class SwayDesktop(ProcessSet):
    """sway with the headless backend and the pixman renderer (no GPU, no
    input devices, no X server), waybar as the bar whose tray hosts
    StatusNotifierItems, and a private session bus, all run as the session
    user in a runtime folder of its own (mode 700): sway refuses to run as
    root. env must give HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR inside
    workdir, which becomes the session user's."""

    def __init__(self, workdir, env, config=""):
        self.workdir = workdir
        self.config = config  # more lines for sway's configuration
        self.run_as, self.user = session_user()
        self.processes = []
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(FOREIGN)}
        self.env.update(env)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.update({
            "XDG_SESSION_TYPE": "wayland",
            "WLR_BACKENDS": "headless",
            "WLR_LIBINPUT_NO_DEVICES": "1",
            "WLR_RENDERER": "pixman",
            "SWAYSOCK": os.path.join(env["XDG_RUNTIME_DIR"], "sway.sock"),
            "NO_AT_BRIDGE": "1",
        })
        if self.user:
            self.env.update(USER=self.user.pw_name, LOGNAME=self.user.pw_name)

    def start(self):
        sway_config = os.path.join(self.workdir, "sway.conf")
        with open(sway_config, "w") as config:
            config.write(SWAY_CONFIG.format(width=SCREEN[0], height=SCREEN[1]) + self.config)
        waybar_config = os.path.join(self.workdir, "waybar.json")
        with open(waybar_config, "w") as config:
            json.dump(WAYBAR_CONFIG, config)
        os.chmod(self.env["XDG_RUNTIME_DIR"], 0o700)
        give_to(self.user, self.workdir)

        self.bus_address = SessionBus(self._spawn).start()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        sway = self._spawn("sway", ["sway", "-c", sway_config])
        runtime = self.env["XDG_RUNTIME_DIR"]

        def socket():
            if sway.poll() is not None:
                raise Failure(f"sway ended with {sway.returncode} (see sway.log)")
            names = [n for n in os.listdir(runtime)
                     if n.startswith("wayland-") and not n.endswith(".lock")]
            return names[0] if names and self.swaymsg("get_version") else None
        self.env["WAYLAND_DISPLAY"] = wait_for(socket, 15, "sway's Wayland socket")
        self._spawn("waybar", ["waybar", "-c", waybar_config])
        wait_for(lambda: registered_items(self.env, self.run_as) is not None, 15,
                 "waybar's StatusNotifierWatcher on the bus")

    def stop(self):
        for process in reversed(self.processes):
            stop_process(process)
        self.processes = []

    def swaymsg(self, kind):
        """swaymsg -t kind, parsed; None when sway does not answer."""
        result = subprocess.run(["swaymsg", "-r", "-t", kind], stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, env=self.env, timeout=10,
                                **self.run_as)
        return json.loads(result.stdout) if result.returncode == 0 else None

    def toplevels(self, pid=None):
        """The toplevel windows in sway's tree (tiled and floating), as nodes
        with app_id, name (the title), pid and visible; of pid only, if given."""
        found = []

        def walk(node):
            if node.get("app_id") is not None or node.get("window_properties"):
                if pid is None or node.get("pid") == pid:
                    found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(self.swaymsg("get_tree") or {})
        return found

    def screenshot(self, path):
        """A PNG of the whole output, by grim; returns its (width, height)."""
        mine = os.path.join(self.workdir, "screenshot.png")
        result = subprocess.run(["grim", mine], stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, env=self.env, timeout=20, **self.run_as)
        check(result.returncode == 0, f"grim failed: {result.stderr.strip()}")
        shutil.copyfile(mine, path)
        with open(path, "rb") as png:
            header = png.read(24)
        check(header[:8] == b"\x89PNG\r\n\x1a\n", f"grim wrote no PNG to {path}")
        return struct.unpack(">II", header[16:24])
