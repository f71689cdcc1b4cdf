"""An X desktop on Xvfb: openbox as the window manager and, when asked,
trayer as an XEmbed notification area; and a bare X server for cases that
need one with no desktop on it."""

import os
import re
import signal
import time

from desktops import x11
from desktops.base import DesktopBase
from desktops.common import SCREEN, Failure, read_line_from, tool, wait_for
from desktops.session import Session
from desktops.session import wait_for as wait_gently


def start_xvfb(desktop, *args, name="xvfb"):
    """Starts Xvfb on a free display as one of desktop's programs; returns
    its DISPLAY."""
    read_end, write_end = os.pipe()
    try:
        xvfb = desktop._spawn(name, ["Xvfb", "-displayfd", str(write_end), *args],
                              pass_fds=(write_end,))
    except BaseException:
        os.close(read_end)
        raise
    finally:
        os.close(write_end)
    try:
        return ":" + read_line_from(read_end, 15, "display number from Xvfb")
    except Failure as failure:
        raise Failure(f"{failure} (exit {xvfb.poll()})") from None


class XServer(DesktopBase):
    """Xvfb alone, with args (e.g. "-auth", file), stopped with the rest of
    the case; display is its DISPLAY. With reset, it resets (and with
    -terminate ends) when its last client leaves, as Xvfb does by default."""

    def __init__(self, workdir, *args, reset=False):
        super().__init__(workdir)
        self.args = args if reset else ("-noreset", *args)
        self.display = None

    def start(self):
        self.display = start_xvfb(self, "-nolisten", "tcp", *self.args)
        return self.display

    @property
    def process(self):
        return self.processes[0]

    def alive(self):
        return self.process.poll() is None

    def stop(self):
        if self.processes and self.alive():
            os.kill(self.process.pid, signal.SIGCONT)  # a stopped server cannot end
        super().stop()


class OpenboxDesktop(DesktopBase):
    """Xvfb, openbox and, with tray, trayer's notification area. env adds
    variables to the desktop's own environment (a desktop that serves one
    install may share that install's HOME)."""

    def __init__(self, workdir, tray=False, env=None):
        super().__init__(workdir, env)
        self.tray = tray
        self.trayer = None
        self.panel = None

    def start(self):
        self.env["DISPLAY"] = start_xvfb(self, "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                                         "-dpi", "96", "-nolisten", "tcp", "-noreset")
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
        self._forget(self.trayer)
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


class OpenboxSession(Session):
    """The program on an openbox desktop of its own, which shares the
    program's private HOME; trayer is its tray unless start() says not."""

    def new_desktop(self, tray):
        return OpenboxDesktop(self.root, tray, env=self.install.variables())

    def start(self, tray=True):
        # A restart of the program keeps its desktop.
        if self.desktop is None:
            self.desktop = self.new_desktop(tray)
            self.desktop.start()
        self.env = self.install.environment(self.desktop)
        self.launch()
        self.window = x11.wait_main_window(self.desktop, self.process, visible=False)
        wait_gently(lambda: self.mapped(), 10, "the main window to show")

    def tray_icon(self):
        """The program's window that trayer has embedded in its panel."""
        panel_tree = tool("xwininfo", "-tree", "-id", self.desktop.panel, env=self.env,
                          check=False)
        docked = {int(w, 16) for w in re.findall(r"^\s+(0x[0-9a-f]+)", panel_tree, re.M)}
        for window in self.xdo("search", "--pid", str(self.process.pid), check=False).split():
            try:
                if int(window) in docked and self.mapped(window):
                    return window
            except Failure:
                pass  # the icon is being docked anew as the tray appears
        return None

    def tray_icon_centre(self):
        """Where to click the icon; None while it is (re)docking."""
        icon = self.tray_icon()
        if icon is None:
            return None
        try:
            info = self.info(icon)
        except Failure:
            return None  # the embedded window went away as it was read
        return (int(info["Absolute upper-left X"]) + int(info["Width"]) // 2,
                int(info["Absolute upper-left Y"]) + int(info["Height"]) // 2)

    def click_tray(self, clicks, button=1):
        cx, cy = wait_gently(self.tray_icon_centre, 10, "the tray icon in the panel")
        # One xdotool call keeps the move and the clicks in order; --sync would
        # wait forever when the pointer is already there.
        self.xdo("mousemove", str(cx), str(cy), "click", "--repeat", str(clicks), "--delay",
                 "80", str(button))
