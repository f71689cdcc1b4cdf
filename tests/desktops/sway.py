"""A Wayland desktop with no X server: sway, headless, with waybar's tray."""

import json
import os
import shutil
import subprocess

from desktops.base import DesktopBase, give_to
from desktops.common import SCREEN, Failure, check, wait_for
from desktops.dbus import SessionBus, activate_item, item_of, registered_items
from desktops.images import png_size
from desktops.session import Session
from desktops.session import wait_for as wait_gently

SWAY_CONFIG = """xwayland disable
output HEADLESS-1 resolution {width}x{height}
"""
WAYBAR_CONFIG = {"layer": "top", "position": "top", "height": 26, "modules-left": [],
                 "modules-center": [], "modules-right": ["tray"],
                 "tray": {"icon-size": 18, "spacing": 4}}


class SwayDesktop(DesktopBase):
    """sway with the headless backend and the pixman renderer (no GPU, no
    input devices, no X server), waybar as the bar whose tray hosts
    StatusNotifierItems, and a private session bus, all run as the session
    user in a runtime folder of its own (mode 700): sway refuses to run as
    root. env must give HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR inside
    workdir, which becomes the session user's."""

    def __init__(self, workdir, env, config=""):
        super().__init__(workdir, env, as_session_user=True)
        self.config = config  # more lines for sway's configuration
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.update({
            "XDG_SESSION_TYPE": "wayland",
            "WLR_BACKENDS": "headless",
            "WLR_LIBINPUT_NO_DEVICES": "1",
            "WLR_RENDERER": "pixman",
            "SWAYSOCK": os.path.join(env["XDG_RUNTIME_DIR"], "sway.sock"),
            "NO_AT_BRIDGE": "1",
        })

    def start(self):
        sway_config = os.path.join(self.workdir, "sway.conf")
        with open(sway_config, "w") as config:
            config.write(SWAY_CONFIG.format(width=SCREEN[0], height=SCREEN[1]) + self.config)
        waybar_config = os.path.join(self.workdir, "waybar.json")
        with open(waybar_config, "w") as config:
            json.dump(WAYBAR_CONFIG, config)
        os.chmod(self.env["XDG_RUNTIME_DIR"], 0o700)
        give_to(self.user, self.workdir)

        self.bus_address = SessionBus(self._spawn).start()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        sway = self._spawn("sway", ["sway", "-c", sway_config])
        runtime = self.env["XDG_RUNTIME_DIR"]

        def socket():
            if sway.poll() is not None:
                raise Failure(f"sway ended with {sway.returncode} (see sway.log)")
            names = [n for n in os.listdir(runtime)
                     if n.startswith("wayland-") and not n.endswith(".lock")]
            return names[0] if names and self.swaymsg("get_version") else None
        self.env["WAYLAND_DISPLAY"] = wait_for(socket, 15, "sway's Wayland socket")
        self._spawn("waybar", ["waybar", "-c", waybar_config])
        wait_for(lambda: registered_items(self.env, self.run_as) is not None, 15,
                 "waybar's StatusNotifierWatcher on the bus")

    def swaymsg(self, kind):
        """swaymsg -t kind, parsed; None when sway does not answer."""
        result = subprocess.run(["swaymsg", "-r", "-t", kind], stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, env=self.env, timeout=10,
                                **self.run_as)
        return json.loads(result.stdout) if result.returncode == 0 else None

    def toplevels(self, pid=None):
        """The toplevel windows in sway's tree (tiled and floating), as nodes
        with app_id, name (the title), pid and visible; of pid only, if given."""
        found = []

        def walk(node):
            if node.get("app_id") is not None or node.get("window_properties"):
                if pid is None or node.get("pid") == pid:
                    found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(self.swaymsg("get_tree") or {})
        return found

    def screenshot(self, path):
        """A PNG of the whole output, by grim; returns its (width, height)."""
        mine = os.path.join(self.workdir, "screenshot.png")
        result = subprocess.run(["grim", mine], stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, env=self.env, timeout=20, **self.run_as)
        check(result.returncode == 0, f"grim failed: {result.stderr.strip()}")
        shutil.copyfile(mine, path)
        return png_size(path)


class SwaySession(Session):
    """One run of the program in its own sway session; item is its
    StatusNotifierItem at waybar's watcher."""

    def start(self, config="", extra_env=None):
        self.desktop = SwayDesktop(self.root, self.install.variables(), config)
        self.desktop.start()
        self.env = {**self.desktop.env, **(extra_env or {})}
        self.launch(self.desktop.run_as)
        wait_gently(self.toplevel, 15, "the program's toplevel in sway's tree")
        self.item = wait_gently(
            lambda: item_of(self.env, self.process.pid, self.desktop.run_as), 10,
            "the program's StatusNotifierItem at waybar's watcher")

    def toplevel(self):
        """The program's one toplevel; None while it has none (hidden in the tray)."""
        if self.process.poll() is not None:
            raise Failure(f"zephrant exited early with {self.process.returncode}")
        nodes = self.desktop.toplevels(self.process.pid)
        check(len(nodes) <= 1, f"{len(nodes)} toplevels: {[n.get('name') for n in nodes]}")
        return nodes[0] if nodes else None

    def title(self):
        node = self.toplevel()
        check(node is not None, "no toplevel to read the title of")
        return node.get("name")

    def activate_item(self):
        """What a click on the bar's icon sends: Activate on the item."""
        activate_item(self.env, self.item, self.desktop.run_as)
