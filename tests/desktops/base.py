"""What every private desktop is built on: its programs, each in a session
of its own with its output in workdir/NAME.log, stopped together in reverse
order; and the unprivileged user that the Wayland desktops run as."""

import os
import pwd
import subprocess
import time

from desktops.common import Failure, clean_environment, tool
from desktops.processes import stop_process

SESSION_USER = "zephrant-e2e"


def session_user():
    """How to run a program as the unprivileged user that a Wayland session
    needs: Popen arguments (empty when this is not root, which runs it
    itself), with the user's entry or None. As root, the user is made once
    (a system user without a home) and kept for later runs."""
    if os.geteuid() != 0:
        return {}, None
    deadline = time.monotonic() + 20
    while True:
        try:
            entry = pwd.getpwnam(SESSION_USER)
            break
        except KeyError:
            pass
        # Cases running side by side may both make it: useradd then fails on
        # the lock or the name, and the user is there a moment later.
        made = subprocess.run(["useradd", "--system", "--user-group", "--no-create-home",
                               "--home-dir", "/nonexistent", "--shell", "/usr/sbin/nologin",
                               SESSION_USER], stdin=subprocess.DEVNULL, capture_output=True,
                              text=True)
        if made.returncode != 0 and time.monotonic() > deadline:
            raise Failure(f"could not make the user {SESSION_USER}: {made.stderr.strip()}")
        if made.returncode != 0:
            time.sleep(0.2)
    return {"user": entry.pw_uid, "group": entry.pw_gid, "extra_groups": []}, entry


def give_to(entry, folder):
    """Makes a folder tree the session user's, so that the session can write there."""
    if entry is None:
        return
    for path, folders, files in os.walk(folder):
        for name in [path] + [os.path.join(path, n) for n in folders + files]:
            os.lchown(name, entry.pw_uid, entry.pw_gid)


class DesktopBase:
    """A desktop's programs; usable with "with" or through start() and stop().
    env is the desktop's environment (this one's, without FOREIGN's
    variables, plus env); with as_session_user, its programs run as the
    session user (run_as holds Popen's user arguments, user the entry)."""

    def __init__(self, workdir, env=None, as_session_user=False):
        self.workdir = workdir
        self.processes = []
        self.env = clean_environment(env)
        self.run_as, self.user = session_user() if as_session_user else ({}, None)
        if self.user:
            self.env.update(USER=self.user.pw_name, LOGNAME=self.user.pw_name)

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        raise NotImplementedError

    def stop(self):
        for process in reversed(self.processes):
            stop_process(process)
        self.processes = []

    def _spawn(self, name, args, env=None, **kwargs):
        """Starts a program of the desktop (with env in place of the
        desktop's environment, if given)."""
        with open(os.path.join(self.workdir, name + ".log"), "ab") as log:
            process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=subprocess.STDOUT, env=env or self.env,
                                       cwd=self.workdir, start_new_session=True, **self.run_as,
                                       **kwargs)
        self.processes.append(process)
        return process

    def _forget(self, process):
        """Stops one program of the desktop before the others."""
        stop_process(process)
        self.processes.remove(process)

    def tool(self, *args, check=True, timeout=20):
        """Runs an X client tool on the desktop, as its user (Xwayland lets
        only that user connect), and returns its standard output."""
        return tool(*args, env=self.env, check=check, timeout=timeout, run_as=self.run_as)
