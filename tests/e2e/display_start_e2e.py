#!/usr/bin/env python3
"""End-to-end checks of how the real zephrant executable finds its display.

The program is started with the display variables a session might hand it,
odd ones included, and without QT_QPA_PLATFORM, so that it chooses for
itself: against Xvfb servers of the case's own (one with two screens, one
started with -terminate, one stopped with SIGSTOP) and against Wayland
sockets that no compositor serves. Each run ends in a window, or in one line
on stderr and exit status 1; never in a signal, never in a silent hang.
Every server a case starts runs in a session of its own and is stopped when
the case ends, pass or fail.

Usage: display_start_e2e.py --exe PATH [--case NAME ...] [--keep] | --list
"""

import os
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from desktops import cases
from desktops.common import Failure, check, tool, wait_for
from desktops.install import Install
from desktops.openbox import XServer


class Run:
    """One start of the program with the display variables of extra on top of
    a private install's, without QT_QPA_PLATFORM; its stderr is kept apart."""

    def __init__(self, install, extra, pass_fds=()):
        self.install = install
        env = {k: v for k, v in install.variables().items() if k != "QT_QPA_PLATFORM"}
        env["PATH"] = os.environ.get("PATH", "/usr/bin:/bin")
        env.update(extra)
        self.env = env
        self.errors = os.path.join(install.root, "stderr.log")
        with open(self.errors, "wb") as errors, \
                open(os.path.join(install.root, "stdout.log"), "ab") as output:
            self.process = subprocess.Popen([install.exe], cwd=install.root,
                                            stdin=subprocess.DEVNULL, stdout=output,
                                            stderr=errors, env=env, pass_fds=pass_fds,
                                            start_new_session=True)

    def lines(self):
        with open(self.errors, errors="replace") as errors:
            return errors.read().splitlines()

    def stop(self):
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def exited(self):
        return self.process.poll() is not None

    def has_socket(self):
        """Whether the program holds a socket: its first is the X probe's."""
        folder = f"/proc/{self.process.pid}/fd"
        try:
            return any(os.readlink(os.path.join(folder, fd)).startswith("socket:")
                       for fd in os.listdir(folder))
        except OSError:
            return False

    def window(self, display):
        """The program's shown main window on display; None while it has none."""
        if self.exited():
            raise Failure(f"zephrant ended with {self.process.returncode}: {self.lines()}")
        found = tool("xdotool", "search", "--all", "--pid", str(self.process.pid),
                              "--onlyvisible", "--name", r"^\[Quarn Zephrant\]",
                              env={**self.env, "DISPLAY": display}, check=False).split()
        return found[0] if found else None


def expect_one_line(install, extra, pass_fds=(), says=""):
    """A start that finds no display it can open: one line that names what it
    found (says), exit status 1."""
    with Run(install, extra, pass_fds) as run:
        try:
            run.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            raise Failure(f"with {extra} zephrant did not end: {run.lines()}")
        lines = run.lines()
    status = run.process.returncode
    check(status == 1, f"exit status {status} with {extra}: {lines}")
    check(len(lines) == 1 and "display" in lines[0] and says in lines[0],
          f"with {extra} the program said {lines}, expected one line about the display"
          f" naming {says!r}")


def stale_socket(path):
    """A socket bound at path whose server is gone, as a compositor that
    crashed leaves it."""
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.close()


def case_no_compositor(install):
    """Wayland variables that no compositor answers, and no X server: one line,
    status 1 (before, Qt aborted on each)."""
    runtime = install.runtime
    stale_socket(os.path.join(runtime, "wayland-9"))
    stale_socket(os.path.join(install.root, "compositor.sock"))
    expect_one_line(install, {"WAYLAND_DISPLAY": "wayland-9"}, says="wayland-9")
    expect_one_line(install, {"WAYLAND_DISPLAY": os.path.join(install.root, "compositor.sock")},
                    says="compositor.sock")
    # The stale default socket, with no variable naming it.
    stale_socket(os.path.join(runtime, "wayland-0"))
    expect_one_line(install, {}, says="wayland-0")
    expect_one_line(install, {"WAYLAND_SOCKET": "junk"}, says="WAYLAND_SOCKET")
    read_end, write_end = os.pipe()
    try:
        expect_one_line(install, {"WAYLAND_SOCKET": str(read_end)}, pass_fds=(read_end,),
                        says="WAYLAND_SOCKET")
    finally:
        os.close(read_end)
        os.close(write_end)


def case_screen_number(install):
    """DISPLAY's screen number counts: on a two-screen server the second
    screen gets the window, a third one gives one line and status 1."""
    with XServer(install.root, "-screen", "0", "640x480x24", "-screen", "1",
                 "800x600x24") as server:
        expect_one_line(install, {"DISPLAY": server.display + ".2"}, says=server.display + ".2")
        expect_one_line(install, {"DISPLAY": server.display + ".7"}, says=server.display + ".7")
        with Run(install, {"DISPLAY": server.display + ".1"}) as run:
            wait_for(lambda: run.window(server.display + ".1"), 15,
                              "the window on the second screen")


def case_terminate_server(install):
    """An X server that ends with its last client (-terminate) is still there
    when the program's own connection comes: the window shows."""
    with XServer(install.root, "-terminate", reset=True) as server, \
            Run(install, {"DISPLAY": server.display}) as run:
        # No X client of the test's own may come before the program's: it
        # would be the server's last client in its turn.
        wait_for(lambda: run.has_socket() or run.exited(), 15,
                          "the program to connect")
        time.sleep(1)
        check(server.alive(), f"the X server ended; zephrant said {run.lines()}")
        wait_for(lambda: run.window(server.display), 15, "the window")
        check(server.alive(), "the X server ended after the window showed")


def case_server_not_answering(install):
    """An X server that takes the connection and does not answer (stopped) is
    waited for: after a few seconds one line on stderr names the display; the
    window shows once the server answers."""
    with XServer(install.root) as server:
        os.kill(server.process.pid, signal.SIGSTOP)
        with Run(install, {"DISPLAY": server.display}) as run:
            lines = wait_for(lambda: run.exited() or run.lines(), 20,
                                      "a line on stderr while the server does not answer")
            check(not run.exited(), f"zephrant ended with {run.process.returncode}: "
                                    f"{run.lines()}")
            time.sleep(1)  # room for a second line, which must not come
            lines = run.lines()
            check(len(lines) == 1 and server.display in lines[0],
                  f"the program said {lines}, expected one line naming {server.display}")
            os.kill(server.process.pid, signal.SIGCONT)
            wait_for(lambda: run.window(server.display), 15,
                              "the window once the server answers")


CASES = {
    "display_no_compositor": case_no_compositor,
    "display_screen_number": case_screen_number,
    "display_terminate_server": case_terminate_server,
    "display_server_not_answering": case_server_not_answering,
}

TOOLS = ["Xvfb", "xdotool"]


class CaseInstall(Install):
    """A case's install; it starts its own servers, each ended by its case."""

    def close(self):
        pass


def new_install(exe, name):
    return CaseInstall(exe, tempfile.mkdtemp(prefix=f"zephrant-e2e-{name}-"))


if __name__ == "__main__":
    sys.exit(cases.main(__doc__, CASES, TOOLS, new_install))
