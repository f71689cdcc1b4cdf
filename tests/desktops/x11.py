"""Reading and driving the program's windows on an X server (Xvfb or
Xwayland) with the X client tools, as a user and a taskbar would."""

import re

from desktops.common import Failure, tool, wait_for


def main_windows(desktop, pid=None, visible=True):
    """The main window ids (as text) of the program with that process id, or
    of any instance when pid is None."""
    args = ["xdotool", "search", "--all"]
    if pid is not None:
        args += ["--pid", str(pid)]
    if visible:
        args.append("--onlyvisible")
    return tool(*args, "--name", r"^\[Quarn Zephrant\]", env=desktop.env, check=False).split()


def main_window(desktop, pid=None, visible=True):
    """The first of main_windows(); None while there is none."""
    found = main_windows(desktop, pid, visible)
    return found[0] if found else None


def wait_main_window(desktop, process, timeout=15, pid=None, visible=True):
    """Waits for the one main window of process (whose program may run as pid,
    for a process that is a wrapper such as strace)."""
    def found():
        if process.poll() is not None:
            raise Failure(f"zephrant exited early with {process.returncode}")
        windows = main_windows(desktop, pid or process.pid, visible)
        return windows[0] if len(windows) == 1 else None
    return wait_for(found, timeout, "the main window")


def title(desktop, window):
    out = tool("xprop", "-id", window, "_NET_WM_NAME", env=desktop.env, check=False)
    match = re.search(r'= "(.*)"$', out.strip())
    return match.group(1) if match else None


def activate(desktop, window):
    """Gives window the focus and waits until it has it."""
    tool("xdotool", "windowactivate", "--sync", window, env=desktop.env)
    wait_for(lambda: tool("xdotool", "getactivewindow", env=desktop.env,
                          check=False).strip() == window, 5, "the main window to become active")
