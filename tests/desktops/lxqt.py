"""LXQt on X11: openbox as its window manager and lxqt-panel at the bottom,
with its StatusNotifierItem tray."""

from desktops.panels import PanelDesktop, PanelSession


class LxqtDesktop(PanelDesktop):
    current_desktop = "LXQt"
    # lxqt-panel finds its default layout under /usr/share/lxqt.
    variables = {"XDG_CONFIG_DIRS": "/etc/xdg:/usr/share"}

    def start_programs(self):
        self.wait_window_manager(self._spawn("openbox", ["openbox", "--sm-disable"]), "openbox")
        self._spawn("lxqt-panel", ["lxqt-panel"])


class LxqtSession(PanelSession):
    desktop_class = LxqtDesktop
