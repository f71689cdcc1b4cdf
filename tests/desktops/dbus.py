"""Private session buses, and the StatusNotifierItem and DBusMenu calls a
tray makes, through dbus-send."""

import os
import re
import subprocess

from desktops.common import check, read_line_from, wait_for

WATCHER = "org.kde.StatusNotifierWatcher"


class SessionBus:
    """A private D-Bus session bus in dbus-run-session, held open by a child
    that reports the address and waits. The services that the bus starts
    (xfconfd) stay in its process group and end with it. spawn is a
    desktop's _spawn."""

    def __init__(self, spawn):
        self.spawn = spawn
        self.process = None
        self.address = None

    def start(self):
        read_end, write_end = os.pipe()
        try:
            self.process = self.spawn("dbus", [
                "dbus-run-session", "--", "sh", "-c",
                f'echo "$DBUS_SESSION_BUS_ADDRESS" >&{write_end}; exec sleep infinity'
            ], pass_fds=(write_end,))
        finally:
            os.close(write_end)
        self.address = read_line_from(read_end, 10, "session bus address")
        return self.address


def bus_call(env, *args, run_as=None, timeout=10):
    """dbus-send --print-reply on the session bus of env; the reply text, or
    None when the call failed (no such name or object yet)."""
    result = subprocess.run(["dbus-send", "--session", "--print-reply", *args],
                            stdin=subprocess.DEVNULL, capture_output=True, text=True, env=env,
                            timeout=timeout, **(run_as or {}))
    return result.stdout if result.returncode == 0 else None


def registered_items(env, run_as=None):
    """The StatusNotifierItems that the watcher on env's bus knows, as
    (bus name, object path); None while there is no watcher."""
    reply = bus_call(env, f"--dest={WATCHER}", "/StatusNotifierWatcher",
                     "org.freedesktop.DBus.Properties.Get", f"string:{WATCHER}",
                     "string:RegisteredStatusNotifierItems", run_as=run_as)
    if reply is None:
        return None
    items = []
    for entry in re.findall(r'string "([^"]*)"', reply):
        name, slash, path = entry.partition("/")
        name = name.rstrip("@")  # GNOME's AppIndicator watcher writes "name@/path"
        items.append((name, slash + path if slash else "/StatusNotifierItem"))
    return items


def bus_name_pid(env, name, run_as=None):
    reply = bus_call(env, "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                     "org.freedesktop.DBus.GetConnectionUnixProcessID", f"string:{name}",
                     run_as=run_as)
    match = re.search(r"uint32 (\d+)", reply or "")
    return int(match.group(1)) if match else None


def item_of(env, pid, run_as=None):
    """The StatusNotifierItem registered by the process pid; None if none is."""
    for name, path in registered_items(env, run_as) or []:
        if bus_name_pid(env, name, run_as) == pid:
            return name, path
    return None


def activate_item(env, item, run_as=None):
    """What a click on a tray's icon sends: Activate on the item."""
    name, path = item
    reply = bus_call(env, f"--dest={name}", path, "org.kde.StatusNotifierItem.Activate",
                     "int32:0", "int32:0", run_as=run_as)
    check(reply is not None, f"Activate on {name}{path} failed")


def menu_click(env, item, label, run_as=None):
    """Clicks the entry of the item's menu with this label (mnemonic marks
    aside), as a tray does: an Event on the item's DBusMenu."""
    name, path = item
    menu = bus_call(env, f"--dest={name}", path, "org.freedesktop.DBus.Properties.Get",
                    "string:org.kde.StatusNotifierItem", "string:Menu", run_as=run_as)
    menu_path = re.search(r'object path "([^"]+)"', menu or "")
    check(menu_path, f"the item has no menu: {menu!r}")
    layout = bus_call(env, f"--dest={name}", menu_path.group(1),
                      "com.canonical.dbusmenu.GetLayout", "int32:0", "int32:-1",
                      "array:string:label", run_as=run_as) or ""
    # Each entry: its id, then its properties, the label among them.
    ids = {}
    for block in re.split(r"struct \{", layout)[1:]:
        number = re.match(r"\s*int32 (\d+)", block)
        text = re.search(r'string "label"\s*variant\s*string "([^"]*)"', block)
        if number and text:
            ids[text.group(1).replace("&", "").replace("_", "")] = number.group(1)
    check(label in ids, f"no {label!r} in the menu: {sorted(ids)}")
    reply = bus_call(env, f"--dest={name}", menu_path.group(1), "com.canonical.dbusmenu.Event",
                     f"int32:{ids[label]}", "string:clicked", "variant:int32:0", "uint32:0",
                     run_as=run_as)
    check(reply is not None, f"the menu's Event for {label!r} failed")


SYSTEM_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class SystemBus:
    """A private bus in the system bus's place, for desktops whose programs
    ask system services (power, accounts) and fail without a bus to ask: a
    dbus-daemon with a configuration of its own, its socket in the
    desktop's runtime folder. desktop is the DesktopBase it runs under."""

    def __init__(self, desktop):
        self.desktop = desktop

    def start(self):
        """Starts the bus; returns its address, for DBUS_SYSTEM_BUS_ADDRESS."""
        config = os.path.join(self.desktop.workdir, "system-bus.conf")
        socket = os.path.join(self.desktop.env["XDG_RUNTIME_DIR"], "system_bus_socket")
        with open(config, "w") as text:
            text.write(SYSTEM_BUS_CONFIG.format(socket=socket))
        os.chmod(config, 0o644)
        self.desktop._spawn("system-bus", ["dbus-daemon", "--config-file", config, "--nofork",
                                           "--nopidfile", "--nosyslog"])
        wait_for(lambda: os.path.exists(socket), 10, "the private system bus")
        return "unix:path=" + socket
