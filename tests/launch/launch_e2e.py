#!/usr/bin/env python3
"""The real zephrant executable opening targets on a private X display.

Each case starts Xvfb on a free display and runs a copy of the program in a
folder of its own, with a private HOME, XDG folders and runtime folder, and
no session bus (DBUS_SESSION_BUS_ADDRESS unset, no bus socket): the way a
bare X session or a remote login starts it. The target is a launcher
(.desktop file) whose application records how it was started.

  launcher_target  the launcher's application starts at the time-up, with
                   its Exec line's field codes, detached, without the
                   program's own variables
  no_session_bus   after the program has run and ended, nothing it started
                   for itself (a bus daemon) is left running

Usage: launch_e2e.py --exe PATH [--case NAME ...] | --list
"""

import argparse
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

CASES = ["launcher_target", "no_session_bus"]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.05)
    raise Failure(f"timed out waiting for {what}")


def environment_of(pid):
    try:
        with open(f"/proc/{pid}/environ", "rb") as entries:
            return entries.read().split(b"\0")
    except OSError:
        return []


def processes_with(home):
    """(pid, command line) of every process whose environment has HOME=home:
    the program's private HOME, which everything it starts inherits."""
    wanted = f"HOME={home}".encode()
    found = []
    for name in os.listdir("/proc"):
        if name.isdigit() and wanted in environment_of(name):
            try:
                with open(f"/proc/{name}/cmdline", "rb") as line:
                    found.append((int(name), line.read().replace(b"\0", b" ").decode()))
            except OSError:
                pass
    return found


class Run:
    """Xvfb and a copy of the program whose target is a launcher."""

    def __init__(self, exe):
        self.root = tempfile.mkdtemp(prefix="zephrant-launch-")
        self.app_dir = os.path.join(self.root, "app folder")
        self.home = os.path.join(self.root, "home")
        self.runtime = os.path.join(self.root, "runtime")
        for folder in (self.app_dir, self.home, self.runtime):
            os.makedirs(folder)
        os.chmod(self.runtime, 0o700)
        self.exe = os.path.join(self.app_dir, "zephrant")
        shutil.copy2(exe, self.exe)
        self.record = os.path.join(self.root, "launched")
        app = os.path.join(self.root, "the app")
        with open(app, "w") as script:
            script.write("#!/bin/sh\n"
                         "out=$(readlink /proc/$$/fd/1); "
                         "{ printf '%s\\n' \"$#\" \"$@\" \"$out\"; "
                         "cut -d' ' -f6 /proc/$$/stat; "
                         "echo \"${DBUS_SESSION_BUS_ADDRESS-unset}\"; "
                         "echo \"${QT_QPA_PLATFORM-unset}\"; }"
                         f" > '{self.record}.tmp' && mv '{self.record}.tmp' '{self.record}'\n")
        os.chmod(app, 0o755)
        self.launcher = os.path.join(self.root, "The App.desktop")
        with open(self.launcher, "w") as entry:
            entry.write("[Desktop Entry]\nType=Application\nName=The App\n"
                        f"Exec=\"{app}\" --name %c --from %k %U\n")
        os.chmod(self.launcher, 0o755)
        with open(os.path.join(self.app_dir, "settings.ini"), "w") as ini:
            ini.write(f"[User]\nspnTime=3\nedtPath={self.launcher}\nRunOnce=1\nMakeNoise=0\n"
                      "[Timer]\nEnabled=1\n")
        self.xvfb = None
        self.program = None
        self.display = None

    def start(self):
        read_end, write_end = os.pipe()
        try:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, start_new_session=True)
        finally:
            os.close(write_end)
        text = b""
        deadline = time.monotonic() + 15
        while not text.endswith(b"\n") and time.monotonic() < deadline:
            if select.select([read_end], [], [], 0.5)[0]:
                more = os.read(read_end, 64)
                if not more:
                    break
                text += more
        os.close(read_end)
        check(text.strip().isdigit(), "Xvfb named no display")
        self.display = ":" + text.strip().decode()
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_RUNTIME_DIR": self.runtime,
            "DISPLAY": self.display,
            "LC_ALL": "C.UTF-8",
        }
        with open(os.path.join(self.root, "zephrant.log"), "wb") as log:
            self.program = subprocess.Popen([self.exe], cwd=self.root, env=env,
                                            stdin=subprocess.DEVNULL, stdout=log,
                                            stderr=subprocess.STDOUT, start_new_session=True)

    def launched(self):
        wait_for(lambda: os.path.exists(self.record), 15, "the launcher's application")
        with open(self.record) as record:
            return record.read().split("\n")[:-1]

    def end_program(self):
        """Ends the program as a log-out would; its exit status."""
        self.program.send_signal(signal.SIGTERM)
        try:
            return self.program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end on SIGTERM") from None

    def stop(self):
        for process in (self.program, self.xvfb):
            if process is not None and process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        # Whatever the program left, a failed case included.
        for pid, _ in processes_with(self.home):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        shutil.rmtree(self.root, ignore_errors=True)


def launcher_target(run):
    lines = run.launched()
    check(len(lines) == 9, f"the application recorded {lines}")
    count, name_option, name, from_option, location, output, session, bus, platform = lines
    check((count, name_option, name, from_option) == ("4", "--name", "The App", "--from"),
          f"the Exec line's field codes gave {lines[:5]}")
    check(location == run.launcher, f"%k gave {location!r}")
    check(output == "/dev/null", f"its output went to {output!r}")
    check(int(session) != os.getsid(run.program.pid), "it runs in the program's session")
    check(bus == "unset", f"it inherited the program's own bus address {bus!r}")
    check(platform == "unset", f"it inherited the program's own QT_QPA_PLATFORM {platform!r}")
    check(run.end_program() == 0, "the program did not end cleanly")


def no_session_bus(run):
    # Without it nothing could autolaunch a bus, and the case would show nothing.
    check(shutil.which("dbus-launch"), "dbus-launch is missing (package dbus-x11)")
    run.launched()  # the program has run through a time-up and opened its target
    check(run.end_program() == 0, "the program did not end cleanly")
    time.sleep(0.5)
    left = [command for pid, command in processes_with(run.home)]
    check(not left, f"the program left running: {left}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe")
    parser.add_argument("--case", action="append")
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()
    if args.list:
        print("\n".join(CASES))
        return 0
    if not args.exe:
        parser.error("--exe is needed")
    failed = False
    for name in args.case or CASES:
        run = Run(os.path.abspath(args.exe))
        try:
            run.start()
            globals()[name](run)
            print(f"PASS {name}")
        except Failure as failure:
            failed = True
            print(f"FAIL {name}: {failure}")
            with open(os.path.join(run.root, "zephrant.log"), errors="replace") as log:
                sys.stdout.write(log.read()[-2000:])
        finally:
            run.stop()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
