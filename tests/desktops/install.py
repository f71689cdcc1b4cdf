"""The program installed for one run: a copy of the executable in a fresh
folder with a blank in its name, so that its settings.ini lands there, with
a private HOME and XDG folders."""

import os
import shutil
import subprocess


class Install:
    """The executable copied into a folder of its own, with its own HOME."""

    def __init__(self, exe, root, name="zephrant"):
        self.root = root
        self.app_dir = os.path.join(root, "app folder")
        self.home = os.path.join(root, "home")
        self.config = os.path.join(self.home, ".config")
        self.data = os.path.join(self.home, ".local", "share")
        self.runtime = os.path.join(root, "runtime")
        for folder in (self.app_dir, self.config, self.data, self.runtime):
            os.makedirs(folder, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        self.exe = os.path.join(self.app_dir, name)
        shutil.copy2(exe, self.exe)
        self.settings = os.path.join(self.app_dir, "settings.ini")

    def variables(self):
        """What the install's environment sets on top of the desktop's."""
        return {
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config,
            "XDG_DATA_HOME": self.data,
            "XDG_RUNTIME_DIR": self.runtime,
            "QT_QPA_PLATFORM": "xcb",
            # No session bus: the tray icon takes the XEmbed path and nothing
            # autostarts a bus daemon that would outlive the run.
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.runtime, "no-bus"),
            "LC_ALL": "C.UTF-8",
        }

    def environment(self, desktop):
        env = {**desktop.env, **self.variables()}
        if getattr(desktop, "bus_address", None):
            env["DBUS_SESSION_BUS_ADDRESS"] = desktop.bus_address
        return env

    def start(self, desktop=None, env=None, log_name="zephrant.log", run_as=None):
        """Starts the program in a session of its own, its output in
        root/log_name; with env, or the install's environment on desktop."""
        with open(os.path.join(self.root, log_name), "ab") as log:
            return subprocess.Popen([self.exe], cwd=self.root, stdin=subprocess.DEVNULL,
                                    stdout=log, stderr=subprocess.STDOUT,
                                    env=env or self.environment(desktop),
                                    start_new_session=True, **(run_as or {}))
