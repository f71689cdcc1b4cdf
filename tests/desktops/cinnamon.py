"""Cinnamon on X11 in its software-rendering session (Muffin composites with
Mesa's software GL on Xvfb's GLX), with its panel at the bottom; its
xapp status applet shows StatusNotifierItems through xapp-sn-watcher."""

from desktops.panels import PanelDesktop, PanelSession

SN_WATCHER = "/usr/libexec/xapps/sn-watcher/xapp-sn-watcher"


class CinnamonDesktop(PanelDesktop):
    current_desktop = "X-Cinnamon"
    variables = {"LIBGL_ALWAYS_SOFTWARE": "1", "CINNAMON_2D": "1"}

    def start_programs(self):
        self._spawn("xapp-sn-watcher", [SN_WATCHER])
        self.wait_window_manager(self._spawn("cinnamon", ["cinnamon", "--replace"]), "cinnamon")


class CinnamonSession(PanelSession):
    desktop_class = CinnamonDesktop
