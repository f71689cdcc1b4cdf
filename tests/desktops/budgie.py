"""Budgie on X11: budgie-wm and budgie-panel, whose tray is XEmbed. The
panel asks the system bus for power and other services and crashes without
one: a private system bus stands in for it."""

from desktops.panels import PanelDesktop, PanelSession


class BudgieDesktop(PanelDesktop):
    current_desktop = "Budgie:GNOME"
    system_bus = True
    sni = False  # its System Tray applet embeds XEmbed icons only

    def start_programs(self):
        self.wait_window_manager(self._spawn("budgie-wm", ["budgie-wm", "--x11"]), "budgie-wm")
        self._spawn("budgie-panel", ["budgie-panel"])


class BudgieSession(PanelSession):
    desktop_class = BudgieDesktop
