"""A private GNOME Shell session, headless: gnome-shell on its own Wayland
socket with a virtual monitor and the Xwayland it starts, a private system
bus and session bus, run as the unprivileged session user in a runtime
folder of its own. With appindicator, the AppIndicator extension hosts
StatusNotifierItems in the top bar; without, the shell is stock: no tray
and no taskbar. A small extension of our own turns on the shell's unsafe
mode, so that the cases can read the shell's windows through
org.gnome.Shell.Eval.
"""

import json
import os
import re
import subprocess
import time

from desktops import x11
from desktops.base import DesktopBase, give_to
from desktops.common import SCREEN, TITLE_RE, Failure, check, wait_for
from desktops.dbus import SessionBus, SystemBus, item_of, menu_click, registered_items
from desktops.session import Session
from desktops.session import wait_for as wait_gently
from desktops.xwayland import xwayland_of

SHELL_BUS = "org.gnome.Shell"
X11_SOCKETS = "/tmp/.X11-unix"
APPINDICATOR = "ubuntu-appindicators@ubuntu.com"
TEST_EXTENSION = "zephrant-test@zephrant.invalid"
TEST_EXTENSION_JS = """// Lets the test read the shell through org.gnome.Shell.Eval.
function init() {
    return {
        enable() { global.context.unsafe_mode = true; },
        disable() { global.context.unsafe_mode = false; },
    };
}
"""


class GnomeDesktop(DesktopBase):
    """gnome-shell --headless with Xwayland; env must give HOME,
    XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR inside workdir, which
    becomes the session user's. After start(), env holds WAYLAND_DISPLAY,
    DISPLAY and XAUTHORITY for the program."""

    def __init__(self, workdir, env, appindicator):
        super().__init__(workdir, env, as_session_user=True)
        self.appindicator = appindicator
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.update({"XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "GNOME",
                         "NO_AT_BRIDGE": "1", "GSETTINGS_BACKEND": "dconf"})
        self.shell = None

    def start(self):
        runtime = self.env["XDG_RUNTIME_DIR"]
        extension = os.path.join(self.env["XDG_DATA_HOME"], "gnome-shell", "extensions",
                                 TEST_EXTENSION)
        os.makedirs(extension, exist_ok=True)
        with open(os.path.join(extension, "metadata.json"), "w") as metadata:
            json.dump({"uuid": TEST_EXTENSION, "name": "Zephrant test", "shell-version": ["43"],
                       "description": "unsafe mode for the tests"}, metadata)
        with open(os.path.join(extension, "extension.js"), "w") as script:
            script.write(TEST_EXTENSION_JS)
        os.chmod(runtime, 0o700)
        give_to(self.user, self.workdir)
        if os.geteuid() == 0 and not os.path.isdir(X11_SOCKETS):
            # The shell, run as the user, could make it only as its own,
            # which X servers started as root afterwards refuse.
            os.makedirs(X11_SOCKETS, exist_ok=True)
            os.chmod(X11_SOCKETS, 0o1777)

        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = SystemBus(self).start()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = SessionBus(self._spawn).start()

        extensions = [TEST_EXTENSION] + ([APPINDICATOR] if self.appindicator else [])
        for key, value in (("enabled-extensions", str(extensions)),
                           ("disable-user-extensions", "false"),
                           ("welcome-dialog-last-shown-version", "'999'")):
            self._gsettings("org.gnome.shell", key, value)
        # Animations would make every move and map a moment late.
        self._gsettings("org.gnome.desktop.interface", "enable-animations", "false")

        display = "gnome-wayland"
        self.shell = self._spawn("gnome-shell", [
            "gnome-shell", "--headless", "--wayland", "--virtual-monitor",
            f"{SCREEN[0]}x{SCREEN[1]}", "--wayland-display", display])
        self.env["WAYLAND_DISPLAY"] = display
        wait_for(lambda: self.eval("global.context.unsafe_mode") == "true", 60,
                 "gnome-shell to start with the test extension")
        self.env.update(wait_for(self._xwayland, 30, "Xwayland's display"))
        # The shell starts in the overview.
        self.eval("Main.overview.hide()")
        wait_for(lambda: self.eval("Main.overview.visible") == "false", 10,
                 "the overview to close")
        if self.appindicator:
            wait_for(lambda: registered_items(self.env, self.run_as) is not None, 15,
                     "the AppIndicator extension's StatusNotifierWatcher")

    def _gsettings(self, schema, key, value):
        result = subprocess.run(["gsettings", "set", schema, key, value],
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                env=self.env, timeout=20, **self.run_as)
        check(result.returncode == 0, f"gsettings set {schema} {key}: {result.stderr.strip()}")

    def _xwayland(self):
        """DISPLAY and XAUTHORITY of the shell's Xwayland, once it answers."""
        if self.shell.poll() is not None:
            raise Failure(f"gnome-shell ended with {self.shell.returncode} (see gnome-shell.log)")
        found = xwayland_of(self.shell.pid)
        if not found or "XAUTHORITY" not in found:
            return None
        result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                env={**self.env, **found}, timeout=10, **self.run_as)
        return found if "window id" in result.stdout else None

    # --- reading the shell ------------------------------------------------------

    def eval(self, script):
        """The JSON text of a script's value, run in the shell; None when the
        shell does not answer or the script failed."""
        try:
            result = subprocess.run(
                ["gdbus", "call", "--session", "--dest", SHELL_BUS, "--object-path",
                 "/org/gnome/Shell", "--method", "org.gnome.Shell.Eval", script],
                stdin=subprocess.DEVNULL, capture_output=True, text=True, env=self.env,
                timeout=10, **self.run_as)
        except subprocess.TimeoutExpired:
            return None
        match = re.fullmatch(r"\((true|false), '(.*)'\)", result.stdout.strip(), re.S)
        if result.returncode != 0 or not match or match.group(1) != "true":
            return None
        return match.group(2).replace("\\'", "'").replace("\\\\", "\\")

    def windows(self, pid):
        """The shell's windows of process pid, as dicts: title, frame and
        client rectangles [x, y, w, h], skip_taskbar, can_maximize, minimized,
        shown (on screen now), in_tab_list (Alt+Tab and the dash list it)."""
        script = """(() => {
            const tab = global.display.get_tab_list(0, null);
            return JSON.stringify(global.get_window_actors().map(a => a.meta_window)
                .filter(w => w.get_pid() === %d).map(w => {
                    const f = w.get_frame_rect(), b = w.get_buffer_rect();
                    const c = w.frame_rect_to_client_rect(f);
                    return {title: w.get_title(), frame: [f.x, f.y, f.width, f.height],
                            client: [c.x, c.y, c.width, c.height],
                            skip_taskbar: w.is_skip_taskbar(),
                            can_maximize: w.can_maximize(), minimized: w.minimized,
                            shown: w.showing_on_its_workspace() && !w.minimized,
                            in_tab_list: tab.includes(w), type: w.get_window_type(),
                            transient: w.get_transient_for() !== null};
                }));
        })()""" % pid
        text = self.eval(script)
        if text is None:
            return None
        value = json.loads(text)
        return json.loads(value) if isinstance(value, str) else value

    def status_icon(self, item):
        """The top bar's name for the icon of a StatusNotifierItem (bus name,
        path), as the AppIndicator extension adds it; None while it has none."""
        key = f"appindicator-{item[0]}@{item[1]}"
        return key if self.eval(f"!!Main.panel.statusArea[{json.dumps(key)}]") == "true" else None

    def click_status_icon(self, key, button, count=1):
        """Clicks a top bar icon with a virtual pointer of the shell's own, as
        a hand on the mouse would: button 1 left, 2 middle, 3 right; count
        clicks 100 ms apart by their time stamps, all sent at once so that a
        slow test machine cannot stretch a double click."""
        script = """(() => {
            const Clutter = imports.gi.Clutter;
            const icon = Main.panel.statusArea[%s];
            const [x, y] = icon.get_transformed_position();
            const [w, h] = icon.get_transformed_size();
            global._zephrantPointer ??= Clutter.get_default_backend().get_default_seat()
                .create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
            const pointer = global._zephrantPointer;
            let t = global.get_current_time() * 1000;
            pointer.notify_absolute_motion(t, x + w / 2, y + h / 2);
            for (let click = 0; click < %d; click++, t += 100000) {
                pointer.notify_button(t, %d, Clutter.ButtonState.PRESSED);
                pointer.notify_button(t + 1000, %d, Clutter.ButtonState.RELEASED);
            }
            return true;
        })()""" % (json.dumps(key), count, button, button)
        check(self.eval(script) == "true", f"no click on the top bar's {key}")

    def status_menu_open(self, key):
        return self.eval(f"Main.panel.statusArea[{json.dumps(key)}].menu.isOpen") == "true"

    def close_status_menu(self, key):
        self.eval(f"Main.panel.statusArea[{json.dumps(key)}].menu.close()")

    def screenshot(self, path):
        """A PNG of the whole screen, by the shell itself (unsafe mode), without
        the notice that unsafe mode is on."""
        self.eval("Main.messageTray.getSources().forEach(s => s.destroy())")
        time.sleep(0.5)
        result = subprocess.run(
            ["gdbus", "call", "--session", "--dest", SHELL_BUS, "--object-path",
             "/org/gnome/Shell/Screenshot", "--method", "org.gnome.Shell.Screenshot.Screenshot",
             "false", "false", path], stdin=subprocess.DEVNULL, capture_output=True, text=True,
            env=self.env, timeout=20, **self.run_as)
        check(result.returncode == 0 and "true" in result.stdout,
              f"the shell's screenshot failed: {result.stdout.strip()} {result.stderr.strip()}")


class GnomeSession(Session):
    """Runs of the program in one GNOME Shell session: restarts keep the
    shell. With the AppIndicator tray, item is the program's
    StatusNotifierItem and icon its name in the top bar."""

    def start_desktop(self, appindicator):
        self.appindicator = appindicator
        self.desktop = GnomeDesktop(self.root, self.install.variables(), appindicator)
        self.desktop.start()
        self.env = self.desktop.env

    def write_settings(self, **values):
        super().write_settings(**values)
        user = self.desktop.user
        if user:  # the program runs as that user, and saves there
            os.chown(self.settings, user.pw_uid, user.pw_gid)

    def start(self):
        self.launch(self.desktop.run_as)
        self.window = x11.wait_main_window(self.desktop, self.process, visible=False)
        wait_gently(lambda: (self.main() or {}).get("shown"), 15, "the main window to show")
        if self.appindicator:
            self.item = wait_gently(
                lambda: item_of(self.env, self.process.pid, self.desktop.run_as), 10,
                "the program's StatusNotifierItem at the extension's watcher")
            self.icon = wait_gently(lambda: self.desktop.status_icon(self.item), 10,
                                    "the program's icon in the top bar")

    def click_icon(self, button, count=1):
        self.desktop.click_status_icon(self.icon, button, count)

    def windows(self):
        if self.process.poll() is not None:
            raise Failure(f"zephrant exited early with {self.process.returncode}")
        return self.desktop.windows(self.process.pid) or []

    def main(self):
        """The shell's view of the main window; None while the shell has none."""
        found = [w for w in self.windows() if TITLE_RE.match(w["title"] or "")]
        check(len(found) <= 1, f"{len(found)} main windows: {found}")
        return found[0] if found else None

    def placement(self):
        saved = self.saved_settings()["windowstate"]
        return {k: saved.get(k) for k in ("left", "top", "width", "height", "maximized")}

    def menu_click(self, label):
        """Clicks the item's menu entry with that label, as the extension does."""
        menu_click(self.env, self.item, label, self.desktop.run_as)
