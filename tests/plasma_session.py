"""A KDE Plasma desktop, headless, for the end-to-end cases.

kwin_wayland with its virtual backend and Xwayland, plasmashell with its
panel (task manager and system tray), kded5 for the StatusNotifierWatcher and
kactivitymanagerd, which plasmashell needs; all on a private session bus, run
as the unprivileged session user in a runtime folder of its own. Programs
under test run on Xwayland, as a Plasma user's X11 programs do.

KWin is asked about its windows through a small script loaded over D-Bus
(org.kde.kwin.Scripting); what the script prints lands in KWin's log.
"""

import json
import os
import re
import shutil
import subprocess
import time

import xsession
from xsession import Failure, check, wait_for

SOCKET = "plasma-e2e"
# A script's answer, in KWin's log: this, the query's tag, a JSON list.
MARK = "zephrant-windows:"
WINDOWS_SCRIPT = """
const found = [];
for (const w of workspace.clientList()) {
    found.push({pid: w.pid, caption: w.caption, normal: w.normalWindow,
                skipTaskbar: w.skipTaskbar, skipPager: w.skipPager,
                maximizable: w.maximizable, minimizable: w.minimizable,
                transient: w.transient, x: w.x, y: w.y, width: w.width, height: w.height});
}
print("%MARK%" + JSON.stringify(found));
"""


class PlasmaDesktop(xsession.ProcessSet):
    """kwin_wayland (virtual output, Xwayland), plasmashell, kded5 and
    kactivitymanagerd on a private session bus. env must give HOME,
    XDG_CONFIG_HOME and XDG_RUNTIME_DIR inside workdir, which becomes the
    session user's. X clients must run as that user: tool() runs one."""

    def __init__(self, workdir, env):
        self.workdir = workdir
        self.run_as, self.user = xsession.session_user()
        self.processes = []
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(xsession.FOREIGN)}
        self.env.update(env)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.update({"XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "KDE",
                         "KDE_FULL_SESSION": "true", "KDE_SESSION_VERSION": "5",
                         "NO_AT_BRIDGE": "1"})
        if self.user:
            self.env.update(USER=self.user.pw_name, LOGNAME=self.user.pw_name)
        self.kwin_log = os.path.join(workdir, "kwin.log")
        self.queries = 0

    def start(self):
        os.chmod(self.env["XDG_RUNTIME_DIR"], 0o700)
        # The packaged kwin_wayland carries a file capability that a container
        # may not grant (exec then fails); a plain copy runs all the same.
        kwin = os.path.join(self.workdir, "kwin_wayland")
        shutil.copyfile(shutil.which("kwin_wayland"), kwin)
        os.chmod(kwin, 0o755)
        xsession.give_to(self.user, self.workdir)

        self.bus_address = xsession.SessionBus(self._spawn).start()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        kwin_env = {**self.env, "KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1",
}
        self.kwin = self._spawn("kwin", [
            kwin, "--virtual", "--xwayland", "--width", str(xsession.SCREEN[0]),
            "--height", str(xsession.SCREEN[1]), "--socket", SOCKET, "--no-lockscreen"
        ], env=kwin_env)
        self.env["WAYLAND_DISPLAY"] = SOCKET
        display, authority = wait_for(self._xwayland, 30, "Xwayland started by KWin")
        self.env["DISPLAY"] = display
        if authority:
            self.env["XAUTHORITY"] = authority
        wait_for(lambda: "window id" in self.tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK",
                                                  check=False),
                 15, "KWin to manage Xwayland's windows")

        shell_env = {**self.env, "QT_QPA_PLATFORM": "wayland"}
        self._spawn("kactivitymanagerd", [_libexec("kactivitymanagerd")], env=shell_env)
        self._spawn("kded5", ["kded5"], env=shell_env)
        wait_for(lambda: xsession.registered_items(self.env, self.run_as) is not None, 30,
                 "kded5's StatusNotifierWatcher on the bus")
        self._spawn("plasmashell", ["plasmashell", "--no-respawn"], env=shell_env)
        wait_for(lambda: xsession.bus_call(
            self.env, "--dest=org.kde.plasmashell", "/PlasmaShell",
            "org.freedesktop.DBus.Peer.Ping", run_as=self.run_as) is not None, 60,
            "plasmashell on the bus")

    def _spawn(self, name, args, env=None, **kwargs):
        if env is None:
            return super()._spawn(name, args, **kwargs)
        saved, self.env = self.env, env
        try:
            return super()._spawn(name, args, **kwargs)
        finally:
            self.env = saved

    def _xwayland(self):
        """Xwayland's display and authority file, read from its command line."""
        if self.kwin.poll() is not None:
            raise Failure(f"kwin_wayland ended with {self.kwin.returncode} (see kwin.log)")
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    args = [a.decode() for a in f.read().split(b"\0") if a]
                with open(f"/proc/{pid}/status") as f:
                    parent = int(re.search(r"^PPid:\s+(\d+)", f.read(), re.M).group(1))
            except (OSError, AttributeError):
                continue
            if parent != self.kwin.pid or not args or not args[0].endswith("Xwayland"):
                continue
            display = args[1] if len(args) > 1 and args[1].startswith(":") else None
            authority = args[args.index("-auth") + 1] if "-auth" in args else None
            if display and os.path.exists(f"/tmp/.X11-unix/X{display[1:]}"):
                return display, authority
        return None

    def tool(self, *args, check=True, timeout=20):
        """Runs an X client tool as the session user (Xwayland lets only that
        user connect) and returns its standard output."""
        result = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                env=self.env, timeout=timeout, **self.run_as)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(args)} failed ({result.returncode}): "
                          f"{result.stderr.strip()}")
        return result.stdout if result.returncode == 0 else ""

    def stop(self):
        for process in reversed(self.processes):
            xsession.stop_process(process)
        self.processes = []

    def windows(self, pid=None):
        """KWin's windows (pid, caption, skipTaskbar, maximizable, frame
        geometry x, y, width, height ...), of pid only if given."""
        self.queries += 1
        tag = f"{os.getpid()}-{self.queries}"
        path = os.path.join(self.workdir, f"query-{tag}.js")
        with open(path, "w") as script:
            script.write(WINDOWS_SCRIPT.replace("%MARK%", f"{MARK}{tag} "))
        os.chmod(path, 0o644)
        reply = xsession.bus_call(self.env, "--dest=org.kde.KWin", "/Scripting",
                                  "org.kde.kwin.Scripting.loadScript", f"string:{path}",
                                  f"string:zephrant-{tag}", run_as=self.run_as)
        number = re.search(r"int32 (-?\d+)", reply or "")
        check(number and int(number.group(1)) >= 0, f"KWin did not load the script: {reply!r}")
        try:
            # Starts the scripts loaded and not yet running: this one.
            xsession.bus_call(self.env, "--dest=org.kde.KWin", "/Scripting",
                              "org.kde.kwin.Scripting.start", run_as=self.run_as)

            def answer():
                with open(self.kwin_log, errors="replace") as log:
                    for line in log:
                        if f"{MARK}{tag} " in line:
                            return [json.loads(line.split(f"{MARK}{tag} ", 1)[1])]
                return None
            found = wait_for(answer, 10, "KWin's list of windows")[0]
        finally:
            xsession.bus_call(self.env, "--dest=org.kde.KWin", "/Scripting",
                              "org.kde.kwin.Scripting.unloadScript", f"string:zephrant-{tag}",
                              run_as=self.run_as)
        return [w for w in found if pid is None or w["pid"] == pid]

    def screenshot(self, path):
        """A PNG of the whole screen, by spectacle."""
        mine = os.path.join(self.workdir, "screenshot.png")
        subprocess.run(["spectacle", "-b", "-n", "-f", "-o", mine], stdin=subprocess.DEVNULL,
                       capture_output=True, env={**self.env, "QT_QPA_PLATFORM": "wayland"},
                       timeout=30, **self.run_as)
        check(os.path.exists(mine), "spectacle wrote no screenshot")
        shutil.copyfile(mine, path)


def _libexec(name):
    for folder in ("/usr/lib/x86_64-linux-gnu/libexec", "/usr/libexec",
                   "/usr/lib/x86_64-linux-gnu/libexec/kf5"):
        path = os.path.join(folder, name)
        if os.path.exists(path):
            return path
    return shutil.which(name) or name
