"""What every part of the harness uses: the failure a check raises, polling,
the X client tools, the screen size of the private desktops and how the
program's title reads."""

import os
import re
import select
import subprocess
import time

TITLE_PREFIX = "[Quarn Zephrant]      "
TITLE_RE = re.compile(re.escape(TITLE_PREFIX) +
                      r"Countdown in: (-?\d+)d:(-?\d+)h:(-?\d+)m:(-?\d+)s$")
SCREEN = (1280, 800)
# Variables of the session this runs in that would lead a program on the
# private display to the real one, its bus or its settings.
FOREIGN = ("XDG_", "QT_", "WAYLAND", "DBUS_", "SESSION_MANAGER", "XAUTHORITY", "DISPLAY")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(predicate, timeout, what, interval=0.02):
    """Polls predicate until it returns something truthy; returns that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def clean_environment(extra=None):
    """This process's environment without FOREIGN's variables, plus extra."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(FOREIGN)}
    env.update(extra or {})
    return env


def tool(*args, env, check=True, timeout=20, run_as=None):
    """Runs an X client tool (as run_as's user, if given) and returns its
    standard output."""
    result = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                            env=env, timeout=timeout, **(run_as or {}))
    if check and result.returncode != 0:
        raise Failure(f"{' '.join(args)} failed ({result.returncode}): {result.stderr.strip()}")
    return result.stdout if result.returncode == 0 else ""


def read_line_from(read_end, timeout, what):
    """One line from a pipe's read end (closed afterwards), within timeout."""
    text = b""
    deadline = time.monotonic() + timeout
    try:
        while not text.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(deadline - time.monotonic(), 0))
            chunk = os.read(read_end, 256) if ready else b""
            if not chunk:
                raise Failure(f"no {what} within {timeout} s")
            text += chunk
    finally:
        os.close(read_end)
    return text.decode().strip()


def countdown(text):
    """The seconds left that a main window's title shows; None for another title."""
    match = TITLE_RE.match(text or "")
    if not match:
        return None
    d, h, m, s = (int(g) for g in match.groups())
    return ((d * 24 + h) * 60 + m) * 60 + s
