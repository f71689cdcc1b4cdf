"""Stopping what the harness starts, and checking that nothing is left.

Every program a desktop runs is started in a session of its own and ended
with its whole process group. On top of that, Leftovers makes this process
the reaper of every orphan below it (a daemon that double-forks, a service
whose parent went first), so that whatever a case started and did not stop
is still found among this process's descendants when the case ends.
"""

import ctypes
import os
import signal
import subprocess
import time

PR_SET_CHILD_SUBREAPER = 36


def stop_process(process, timeout=3):
    """Ends a process with everything in its process group (a bus daemon's
    services, a panel's plugins); a process that leads no group of its own
    is ended by itself."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        # A group's id stays taken while the group has members: once it has
        # none, the number may be another program's.
        if process.poll() is not None and not _group_members(process.pid):
            return
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            if process.poll() is None:
                process.send_signal(sig)
        except PermissionError:
            pass
        if _group_gone(process, timeout):
            return


def _group_members(group):
    """Whether the process group has members still running (zombies aside:
    an orphan's end is reaped later)."""
    return any(member_group == group and state != "Z"
               for state, _, member_group in _processes().values())


def _group_gone(process, timeout):
    """Waits for the process and the rest of its group to end."""
    deadline = time.monotonic() + timeout
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return False
    while _group_members(process.pid):
        if time.monotonic() > deadline:
            return False
        time.sleep(0.02)
    return True


def _processes():
    """pid -> (state, parent pid, process group) of every process on the system."""
    found = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue  # it ended as it was read
        found[int(name)] = (fields[0], int(fields[1]), int(fields[2]))
    return found


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            return cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return "?"


def descendants(root=None):
    """The running processes below root (this process by default), zombies aside."""
    root = root or os.getpid()
    table = _processes()
    children = {}
    for pid, (_, parent, _) in table.items():
        children.setdefault(parent, []).append(pid)
    found, pending = [], list(children.get(root, []))
    while pending:
        pid = pending.pop()
        pending += children.get(pid, [])
        if table[pid][0] != "Z":
            found.append(pid)
    return found


def reap_orphans(keep=()):
    """Reaps the ended children of this process that no Popen waits for:
    orphans adopted as their reaper."""
    for pid, (state, parent, _) in _processes().items():
        if parent == os.getpid() and state == "Z" and pid not in keep:
            try:
                os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                pass


class Leftovers:
    """The processes started below this one between its creation and
    check(): check() gives them time to go (a group's members end a moment
    after its leader), then kills and names those still running."""

    def __init__(self, grace=5):
        libc = ctypes.CDLL(None, use_errno=True)
        if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
            raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")
        self.grace = grace
        self.before = set(descendants())

    def _new(self):
        reap_orphans()
        return [pid for pid in descendants() if pid not in self.before]

    def check(self):
        """An empty text when nothing is left; else what was left, a line a process,
        all of it killed now."""
        deadline = time.monotonic() + self.grace
        left = self._new()
        while left and time.monotonic() < deadline:
            time.sleep(0.1)
            left = self._new()
        if not left:
            return ""
        report = "\n".join(f"  {pid} {command_line(pid)}" for pid in sorted(left))
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + 5
        while self._new() and time.monotonic() < deadline:
            time.sleep(0.05)
        return report
