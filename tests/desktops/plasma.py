"""A KDE Plasma desktop, headless: kwin_wayland with its virtual backend and
Xwayland, plasmashell with its panel (task manager and system tray), kded5
for the StatusNotifierWatcher and kactivitymanagerd, which plasmashell
needs; all on a private session bus, run as the unprivileged session user
in a runtime folder of its own. Programs under test run on Xwayland, as a
Plasma user's X11 programs do.

KWin is asked about its windows through a small script loaded over D-Bus
(org.kde.kwin.Scripting); what the script prints lands in KWin's log.
"""

import json
import os
import re
import shutil
import subprocess
import time

from desktops.base import DesktopBase, give_to
from desktops.common import SCREEN, Failure, check, wait_for
from desktops.dbus import (SessionBus, activate_item, bus_call, item_of, menu_click,
                           registered_items)
from desktops.session import Session
from desktops.session import wait_for as wait_gently
from desktops.xwayland import xwayland_of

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


class PlasmaDesktop(DesktopBase):
    """kwin_wayland (virtual output, Xwayland), plasmashell, kded5 and
    kactivitymanagerd on a private session bus. env must give HOME,
    XDG_CONFIG_HOME and XDG_RUNTIME_DIR inside workdir, which becomes the
    session user's. X clients must run as that user: tool() runs one."""

    def __init__(self, workdir, env):
        super().__init__(workdir, env, as_session_user=True)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.update({"XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "KDE",
                         "KDE_FULL_SESSION": "true", "KDE_SESSION_VERSION": "5",
                         "NO_AT_BRIDGE": "1"})
        self.kwin_log = os.path.join(workdir, "kwin.log")
        self.queries = 0

    def start(self):
        os.chmod(self.env["XDG_RUNTIME_DIR"], 0o700)
        # The packaged kwin_wayland carries a file capability that a container
        # may not grant (exec then fails); a plain copy runs all the same.
        kwin = os.path.join(self.workdir, "kwin_wayland")
        shutil.copyfile(shutil.which("kwin_wayland"), kwin)
        os.chmod(kwin, 0o755)
        give_to(self.user, self.workdir)

        self.bus_address = SessionBus(self._spawn).start()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        kwin_env = {**self.env, "KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1"}
        self.kwin = self._spawn("kwin", [
            kwin, "--virtual", "--xwayland", "--width", str(SCREEN[0]),
            "--height", str(SCREEN[1]), "--socket", SOCKET, "--no-lockscreen"
        ], env=kwin_env)
        self.env["WAYLAND_DISPLAY"] = SOCKET
        self.env.update(wait_for(self._xwayland, 30, "Xwayland started by KWin"))
        wait_for(lambda: "window id" in self.tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK",
                                                  check=False),
                 15, "KWin to manage Xwayland's windows")

        shell_env = {**self.env, "QT_QPA_PLATFORM": "wayland"}
        self._spawn("kactivitymanagerd", [libexec("kactivitymanagerd")], env=shell_env)
        self._spawn("kded5", ["kded5"], env=shell_env)
        wait_for(lambda: registered_items(self.env, self.run_as) is not None, 30,
                 "kded5's StatusNotifierWatcher on the bus")
        self._spawn("plasmashell", ["plasmashell", "--no-respawn"], env=shell_env)
        wait_for(lambda: bus_call(
            self.env, "--dest=org.kde.plasmashell", "/PlasmaShell",
            "org.freedesktop.DBus.Peer.Ping", run_as=self.run_as) is not None, 60,
            "plasmashell on the bus")

    def _xwayland(self):
        if self.kwin.poll() is not None:
            raise Failure(f"kwin_wayland ended with {self.kwin.returncode} (see kwin.log)")
        return xwayland_of(self.kwin.pid)

    def windows(self, pid=None):
        """KWin's windows (pid, caption, skipTaskbar, maximizable, frame
        geometry x, y, width, height ...), of pid only if given."""
        self.queries += 1
        tag = f"{os.getpid()}-{self.queries}"
        path = os.path.join(self.workdir, f"query-{tag}.js")
        with open(path, "w") as script:
            script.write(WINDOWS_SCRIPT.replace("%MARK%", f"{MARK}{tag} "))
        os.chmod(path, 0o644)
        reply = bus_call(self.env, "--dest=org.kde.KWin", "/Scripting",
                         "org.kde.kwin.Scripting.loadScript", f"string:{path}",
                         f"string:zephrant-{tag}", run_as=self.run_as)
        number = re.search(r"int32 (-?\d+)", reply or "")
        check(number and int(number.group(1)) >= 0, f"KWin did not load the script: {reply!r}")
        try:
            # Starts the scripts loaded and not yet running: this one.
            bus_call(self.env, "--dest=org.kde.KWin", "/Scripting",
                     "org.kde.kwin.Scripting.start", run_as=self.run_as)

            def answer():
                with open(self.kwin_log, errors="replace") as log:
                    for line in log:
                        if f"{MARK}{tag} " in line:
                            return [json.loads(line.split(f"{MARK}{tag} ", 1)[1])]
                return None
            found = wait_for(answer, 10, "KWin's list of windows")[0]
        finally:
            bus_call(self.env, "--dest=org.kde.KWin", "/Scripting",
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


def libexec(name):
    for folder in ("/usr/lib/x86_64-linux-gnu/libexec", "/usr/libexec",
                   "/usr/lib/x86_64-linux-gnu/libexec/kf5"):
        path = os.path.join(folder, name)
        if os.path.exists(path):
            return path
    return shutil.which(name) or name


class PlasmaSession(Session):
    """Runs of the program on one Plasma desktop, started once; the program
    runs as the session user on Xwayland, with the session's variables."""

    def start_desktop(self):
        self.desktop = PlasmaDesktop(self.root, self.install.variables())
        self.desktop.start()
        self.env = self.desktop.env

    def start(self):
        if self.desktop is None:
            self.start_desktop()
        give_to(self.desktop.user, self.root)
        self.launch(self.desktop.run_as)
        self.window = wait_gently(self.x_window, 15, "the main window on Xwayland")
        self.item = wait_gently(
            lambda: item_of(self.env, self.process.pid, self.desktop.run_as), 15,
            "the program's StatusNotifierItem at the watcher")
        wait_gently(self.frame, 10, "KWin to manage the main window")

    def x_tool(self, *args, check=True):
        return self.desktop.tool(*args, check=check)

    def x_window(self):
        if self.process.poll() is not None:
            raise Failure(f"zephrant exited early with {self.process.returncode}")
        found = self.xdo("search", "--all", "--pid", str(self.process.pid),
                         "--name", r"^\[Quarn Zephrant\]", check=False).split()
        return found[0] if len(found) == 1 else None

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

    def activate_item(self):
        """What a left click on the panel's icon sends: Activate."""
        activate_item(self.env, self.item, self.desktop.run_as)

    def menu_click(self, label):
        """Clicks the entry of the icon's menu with this label, as the panel does."""
        menu_click(self.env, self.item, label, self.desktop.run_as)
