"""KDE Plasma on X11, Debian's default Plasma session: kwin_x11,
plasmashell with its bottom panel, kded5 (the StatusNotifierWatcher) and
kactivitymanagerd, which plasmashell needs."""

from desktops.panels import PanelDesktop, PanelSession
from desktops.plasma import libexec


class PlasmaX11Desktop(PanelDesktop):
    current_desktop = "KDE"
    # Without compositing, xwd sees what is on the screen (KWin draws the
    # frames and the panel in its compositor), and no software GL runs.
    variables = {"KDE_FULL_SESSION": "true", "KDE_SESSION_VERSION": "5", "KWIN_COMPOSE": "N",
                 "QT_QUICK_BACKEND": "software"}

    def start_programs(self):
        self.wait_window_manager(self._spawn("kwin", ["kwin_x11"]), "kwin_x11")
        self._spawn("kactivitymanagerd", [libexec("kactivitymanagerd")])
        self._spawn("kded5", ["kded5"])
        self._spawn("plasmashell", ["plasmashell", "--no-respawn"])


class PlasmaX11Session(PanelSession):
    desktop_class = PlasmaX11Desktop
