"""The openbox desktop with xfce4-panel at the top: its StatusNotifierItem
tray and its task list, on a private session bus."""

import os
import re
import time

from desktops.common import Failure, tool, wait_for
from desktops.dbus import SessionBus, item_of, registered_items
from desktops.images import Image
from desktops.openbox import OpenboxDesktop, OpenboxSession
from desktops.session import wait_for as wait_gently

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


class XfceDesktop(OpenboxDesktop):
    """Xvfb and openbox with xfce4-panel (xfce_panel) on a private session
    bus, whose address is bus_address."""

    def __init__(self, workdir, env=None):
        super().__init__(workdir, tray=False, env=env)
        self.bus_address = None
        self.xfce_panel = None

    def start(self):
        super().start()
        self.bus_address = SessionBus(self._spawn).start()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        # GTK's accessibility bridge would start a bus of its own.
        self.env["NO_AT_BRIDGE"] = "1"
        self.xfce_panel = XfcePanel(self)
        self.xfce_panel.start()


class XfcePanel:
    """xfce4-panel at the top of a desktop: its tray (first, at the left, so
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
        self.desktop._forget(self.process)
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


class XfceSession(OpenboxSession):
    """The program on an openbox desktop with xfce4-panel; after start(),
    item is its StatusNotifierItem at the panel's watcher."""

    def new_desktop(self, tray):
        return XfceDesktop(self.root, env=self.install.variables())

    def start(self):
        super().start()
        self.item = wait_gently(lambda: item_of(self.env, self.process.pid), 10,
                                "the program's StatusNotifierItem at the watcher")

    def tray_icon_centre(self):
        # The tray grows as the icon comes: the same place twice is settled.
        first = self.desktop.xfce_panel.icon_centre()
        time.sleep(0.1)
        return first if first and first == self.desktop.xfce_panel.icon_centre() else None
