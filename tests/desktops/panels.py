"""What the X11 desktops with a panel of their own share (MATE, LXQt,
Cinnamon, Budgie, Plasma on X11): Xvfb with GLX, a private session bus (and
a system bus for a panel that asks for one), the desktop's window manager
and panel run as the unprivileged session user, and the work area that the
panel reserves. The program runs as that user too, on the session bus, so
that its StatusNotifierItem reaches the panel's watcher (a panel with an
XEmbed tray only gets the XEmbed icon).

Each desktop's module (mate, lxqt, cinnamon, budgie, plasma_x11) is a
PanelDesktop subclass that says its variables and starts its programs, and
a PanelSession subclass that names it.
"""

import os
import re
import subprocess
import time

from desktops import x11
from desktops.base import DesktopBase, give_to
from desktops.common import SCREEN, Failure, check, tool, wait_for
from desktops.images import Image
from desktops.dbus import (SessionBus, SystemBus, bus_call, item_of, menu_click,
                           registered_items)
from desktops.openbox import start_xvfb
from desktops.session import Session
from desktops.session import wait_for as wait_gently


def work_area(env):
    """The first desktop's _NET_WORKAREA: x, y, width, height; None while unset."""
    out = tool("xprop", "-root", "_NET_WORKAREA", env=env, check=False)
    numbers = [int(n) for n in re.findall(r"\d+", out.split("=", 1)[-1])] if "=" in out else []
    return tuple(numbers[:4]) if len(numbers) >= 4 else None


class PanelDesktop(DesktopBase):
    """Xvfb, a session bus and a subclass's programs, as the session user.
    A subclass gives current_desktop (XDG_CURRENT_DESKTOP), variables (more
    of the desktop's environment), system_bus, sni (whether its panel hosts
    StatusNotifierItems) and start_programs(). After start(), workarea is
    what the panel left of the screen."""

    current_desktop = None
    variables = {}
    system_bus = False
    sni = True

    def __init__(self, workdir, env):
        super().__init__(workdir, env, as_session_user=True)
        self.env.update({"XDG_CURRENT_DESKTOP": self.current_desktop,
                         "XDG_SESSION_TYPE": "x11", "NO_AT_BRIDGE": "1", **self.variables})
        self.bus_address = None
        self.workarea = None

    def start(self):
        os.chmod(self.env["XDG_RUNTIME_DIR"], 0o700)
        give_to(self.user, self.workdir)
        self.env["DISPLAY"] = start_xvfb(self, "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                                         "-dpi", "96", "-nolisten", "tcp", "-noreset",
                                         "+extension", "GLX")
        if self.system_bus:
            self.env["DBUS_SYSTEM_BUS_ADDRESS"] = SystemBus(self).start()
        self.bus_address = SessionBus(self._spawn).start()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        self.start_programs()
        self.workarea = wait_for(self._reserved, 60, "the panel to reserve its edge")
        if self.sni:
            wait_for(lambda: registered_items(self.env, self.run_as) is not None, 30,
                     "the panel's StatusNotifierWatcher on the bus")
        # Panels lay themselves out in steps; the work area is settled once
        # it stays the same for a moment.
        wait_for(self._settled_area, 10, "the work area to settle")

    def start_programs(self):
        raise NotImplementedError

    def run(self, *args, timeout=20):
        """Runs a command of the desktop's set-up to its end, as the session user."""
        result = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                env=self.env, timeout=timeout, **self.run_as)
        check(result.returncode == 0, f"{' '.join(args)}: {result.stderr.strip()}")

    def wait_window_manager(self, process, name):
        def managing():
            if process.poll() is not None:
                raise Failure(f"{name} ended with {process.returncode} (see {name}.log)")
            return "window id" in self.tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK",
                                            check=False)
        wait_for(managing, 30, name)

    def _reserved(self):
        area = work_area(self.env)
        return area if area and area != (0, 0, *SCREEN) else None

    def _settled_area(self):
        first = work_area(self.env)
        time.sleep(0.5)
        if first != work_area(self.env):
            return None
        self.workarea = first
        return True

    def screenshot(self, path):
        """A PNG of the whole screen."""
        Image("root", self.env).write_png(path)


class PanelSession(Session):
    """Runs of the program on one desktop of desktop_class, started with the
    first run; the program runs as the session user. item is its
    StatusNotifierItem on a panel that hosts them."""

    desktop_class = None

    def start(self):
        if self.desktop is None:
            self.desktop = self.desktop_class(self.root, self.install.variables())
            self.desktop.start()
        self.env = self.install.environment(self.desktop)
        give_to(self.desktop.user, self.root)
        self.launch(self.desktop.run_as)
        self.window = x11.wait_main_window(self.desktop, self.process, visible=False)
        wait_gently(self.mapped, 10, "the main window to show")
        if self.desktop.sni:
            self.item = wait_gently(
                lambda: item_of(self.env, self.process.pid, self.desktop.run_as), 15,
                "the program's StatusNotifierItem at the watcher")
        else:
            wait_gently(self.tray_icon_centre, 15, "the program's icon in the panel's tray")

    def write_settings(self, **values):
        super().write_settings(**values)
        if self.desktop and self.desktop.user:
            give_to(self.desktop.user, self.root)

    def click_client(self, cx, cy):
        # Muffin passes a press on to the window only once the pointer has
        # entered it; a press at once after the move goes nowhere.
        self.activate()
        self.xdo("mousemove", "--window", self.window, str(cx), str(cy))
        time.sleep(0.2)
        self.xdo("click", "1")

    # --- the tray -------------------------------------------------------------

    def _item_call(self, method):
        name, path = self.item
        reply = bus_call(self.env, f"--dest={name}", path, f"org.kde.StatusNotifierItem.{method}",
                         "int32:0", "int32:0", run_as=self.desktop.run_as)
        check(reply is not None, f"{method} on {name}{path} failed")

    def tray_icon(self):
        """The program's XEmbed icon: its mapped window that a tray has reparented."""
        for window in self.xdo("search", "--all", "--pid", str(self.process.pid),
                               check=False).split():
            if window == self.window:
                continue
            tree = self.x_tool("xwininfo", "-tree", "-id", window, check=False)
            parent = re.search(r"Parent window id: (0x[0-9a-f]+)( \(the root window\))?", tree)
            if parent and not parent.group(2) and self.mapped(window):
                return window
        return None

    def tray_icon_centre(self):
        icon = self.tray_icon()
        if icon is None:
            return None
        try:
            info = self.info(icon)
        except Failure:
            return None  # it went as it was read
        return (int(info["Absolute upper-left X"]) + int(info["Width"]) // 2,
                int(info["Absolute upper-left Y"]) + int(info["Height"]) // 2)

    def click_tray(self, clicks, button=1):
        """What a tray sends for clicks of a button on the icon: over D-Bus
        for a StatusNotifierItem (an Activate a left click, SecondaryActivate
        a middle click), as pointer clicks on an XEmbed icon."""
        if self.desktop.sni:
            method = {1: "Activate", 2: "SecondaryActivate"}[button]
            for click in range(clicks):
                if click:
                    time.sleep(0.08)
                self._item_call(method)
            return
        cx, cy = wait_gently(self.tray_icon_centre, 10, "the tray icon in the panel")
        self.xdo("mousemove", str(cx), str(cy), "click", "--repeat", str(clicks), "--delay",
                 "80", str(button))

    def menu_click(self, label):
        """Clicks an entry of the icon's menu: over DBusMenu, as a
        StatusNotifierItem host does; on an XEmbed icon, the menu that a
        right click opens, by its keys."""
        if self.desktop.sni:
            menu_click(self.env, self.item, label, self.desktop.run_as)
            return
        before = set(self._program_windows())
        self.click_tray(1, button=3)
        # Qt gives the menu of an XEmbed icon no popup type: it is the new window.
        wait_gently(lambda: set(self._program_windows()) - before, 5, "the icon's menu")
        time.sleep(0.3)  # it maps a moment after it is made
        downs = {"Run": 1, "Exit": 2}[label]
        self.xdo("key", *["Down"] * downs, "Return")

    def _program_windows(self):
        return self.xdo("search", "--all", "--pid", str(self.process.pid), check=False).split()

    def close_window(self):
        """What the close box does: the window manager asked to close the window."""
        self.x_tool("wmctrl", "-i", "-c", self.window)

