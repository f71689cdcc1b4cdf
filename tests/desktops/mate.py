"""MATE on X11: marco (without its compositor) and mate-panel, whose
notification area hosts StatusNotifierItems and XEmbed icons; panels at the
top and at the bottom."""

from desktops.panels import PanelDesktop, PanelSession


class MateDesktop(PanelDesktop):
    current_desktop = "MATE"

    def start_programs(self):
        # The panel's applets are bus-activated: they must find the display.
        self.run("dbus-update-activation-environment", "DISPLAY", "HOME", "XDG_RUNTIME_DIR",
                 "XDG_CURRENT_DESKTOP")
        self.wait_window_manager(self._spawn("marco", ["marco", "--no-composite"]), "marco")
        self._spawn("mate-panel", ["mate-panel"])


class MateSession(PanelSession):
    desktop_class = MateDesktop
