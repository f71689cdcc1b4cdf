#!/usr/bin/env python3
"""Measures the product against the Qt floor; bench/report.py writes the tables.

Both programs run on one private Xvfb display with openbox and a tray
(trayer), each from a folder of its own with a fixed settings.ini for the
product (interval one hour, running). bench/tools/xwatch starts a program
and time-stamps X events: the MapNotify of its main window (start-up) and
each change of the window's title (ticks). All times are CLOCK_MONOTONIC.
The time-up run has a second private display of its own, without a tray.

With tests/ on PYTHONPATH (bench/run.sh sets it):

  bench.py --zephrant EXE --floor EXE --tools DIR [--peer EXE] [--runs N]
           [--idle-runs N] [--time-ups N] [--windows-exe EXE] [--sound-time-ups N]
           --results FILE

1. Start-up: from the fork to the main window's MapNotify; the product, the
   floor with one line of text (the reference), the bare floor (the lower
   bound) and, when given, the peer (a tray timer a user might pick instead,
   timed to its first mapped window of any title) in turn, --runs each after
   one warm-up run each; medians and the ratios.
2. Memory: peak resident set (VmHWM) one second after start-up, same runs.
3. Idle cost: both running side by side for 60 s (--idle-runs times): CPU
   time from /proc/PID/task/*/schedstat (nanoseconds), context switches
   (voluntary + involuntary) from /proc/PID/task/*/status, summed over
   threads. Diagnostics beside them: the floor hidden with a one-second
   timer that sets its title, and with one that does nothing else.
4. Tick accuracy: wall-clock length of 60 ticks, from the first title change
   of the 60 s to the 60th after it, taken from a second product instance
   whose window stays shown in the same minutes (a window in the tray need
   not keep its title up to date); its cost is no part of 3.
5. Time-ups: the product at interval 3 with bench/tools/stamp as its target
   (make noise off) until --time-ups time-ups, on the display without a
   tray, where each time-up minimizes the window instead of hiding it, so
   its title keeps changing: latency from the tick that used up the interval
   (the previous title change plus one tick period) to the stamp the target
   took on starting; peak and current resident memory after start-up and
   after the time-ups. Beside it in the same minutes: its floor
   (bench/floor/time_up, a timerfd that posix_spawns the stamp on every
   third tick, its ticks read alike), and a second product instance and the
   floor opening a document whose default application is the stamp.
   --only-time-ups measures this alone.
6. The size of the Windows edition's zephrant.exe, when given.
7. The alarm (make noise on), --sound-time-ups per sound server, heard and
   unheard (bench/sound_bench.py); not with --only-time-ups.

  bench.py --wayland --zephrant EXE --results FILE [--runs N] [--extra-env VAR=VALUE ...]

measures only the product's peak memory on Wayland beside X11: --runs starts
on each, alternating, on one Xvfb desktop with openbox and trayer and on one
headless sway session with waybar's tray (run as an unprivileged user, as
the end-to-end cases run it); VmHWM one second after the window showed.
--extra-env goes to the product on Wayland only, to compare a setting.
"""

import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import report
import sound_bench
from desktops import x11
from desktops.base import give_to
from desktops.common import Failure, tool, wait_for
from desktops.install import Install
from desktops.openbox import OpenboxDesktop
from desktops.sway import SwayDesktop

SETTINGS = (b"[WindowState]\nMaximized=0\n[User]\nspnTime=3600\nedtPath=/bin/true\n"
            b"RunOnce=0\nMakeNoise=0\n[Timer]\nEnabled=1\n")


class Watched:
    """A program started through xwatch, with its events as they arrive."""

    def __init__(self, tools, prefix, install, env, arguments=()):
        self.lines = []
        self.changed = threading.Condition()
        self.watch = subprocess.Popen([os.path.join(tools, "xwatch"), prefix, install.exe,
                                       *arguments],
                                      stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL, env=env, cwd=install.root,
                                      text=True, start_new_session=True)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.start_ns = int(self.wait_line("start")[1])
        self.pid = int(self.wait_line("pid")[1])

    def _read(self):
        for line in self.watch.stdout:
            with self.changed:
                self.lines.append(line.rstrip("\n").split(" ", 2))
                self.changed.notify_all()
        with self.changed:
            self.lines.append(["eof"])
            self.changed.notify_all()

    def wait_line(self, kind, timeout=20):
        deadline = time.monotonic() + timeout
        with self.changed:
            while True:
                for fields in self.lines:
                    if fields[0] == kind:
                        return fields
                    if fields[0] in ("eof", "exit") and kind not in ("eof", "exit"):
                        raise Failure(f"the program ended before {kind}: {self.lines}")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise Failure(f"no {kind} within {timeout} s")
                self.changed.wait(left)

    def mapped_ns(self):
        return int(self.wait_line("mapped")[1])

    def titles(self):
        with self.changed:
            return [(int(f[1]), f[2] if len(f) > 2 else "") for f in self.lines
                    if f[0] == "title"]

    def stop(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            self.watch.wait(timeout=15)
        except subprocess.TimeoutExpired:
            os.kill(self.pid, signal.SIGKILL)
            self.watch.wait()


def status_fields(pid, names):
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in names:
                values[key] = int(rest.split()[0])
    return values


def memory_kib(pid):
    return status_fields(pid, {"VmHWM", "VmRSS"})


def activity(pid):
    """CPU nanoseconds and context switches, summed over the threads."""
    cpu = switches = wakeups_main = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                cpu += int(f.read().split()[0])
            fields = status_fields(f"{pid}/task/{task}",
                                   {"voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"})
        except FileNotFoundError:
            continue  # a thread that just ended
        count = sum(fields.values())
        switches += count
        if int(task) == pid:
            wakeups_main = count
    return cpu, switches, wakeups_main


class Bench:
    def __init__(self, args, desktop, root):
        self.args = args
        self.desktop = desktop
        self.root = root
        self.count = 0

    def install(self, which):
        """A fresh folder with the program (and the product's settings)."""
        self.count += 1
        product = which.startswith("zephrant")
        exe, name = ((self.args.zephrant, "zephrant") if product else
                     (self.args.peer, os.path.basename(self.args.peer)) if which == "peer" else
                     (self.args.floor, "floor"))
        install = Install(exe, os.path.join(self.root, f"{self.count} {which}"),
                                   name=name)
        if product:
            with open(install.settings, "wb") as f:
                f.write(SETTINGS)
        return install

    def start(self, which, extra_env=None):
        install = self.install(which)
        env = install.environment(self.desktop)
        if which.startswith("zephrant"):
            # The product chooses its display itself, as at a user's start:
            # its trial connection is part of the start-up.
            env.pop("QT_QPA_PLATFORM", None)
        env.update(extra_env or {})
        arguments = {"floor+text": ["--text"], "floor+tick": ["--tick", "--hide"],
                     "floor+timer": ["--timer", "--hide"]}.get(which, [])
        # The peer's first window of any title: its tray icon or its window.
        prefix = ("[Quarn Zephrant]" if which.startswith("zephrant") else
                  "" if which == "peer" else "Floor")
        return Watched(self.args.tools, prefix, install, env, arguments), install

    def startup_runs(self):
        order = ["zephrant", "floor+text", "floor"] + (["peer"] if self.args.peer else [])
        results = {which: [] for which in order}
        for run in range(self.args.runs + 1):
            for which in order:
                watched, _ = self.start(which)
                try:
                    startup = (watched.mapped_ns() - watched.start_ns) / 1e6
                    time.sleep(1.0)
                    memory = memory_kib(watched.pid)
                finally:
                    watched.stop()
                if run > 0:  # the first round warms the caches
                    results[which].append((startup, memory["VmHWM"], memory["VmRSS"]))
            print(f"  start-up round {run}/{self.args.runs}", file=sys.stderr, flush=True)
        return results

    def idle_runs(self):
        """Both programs side by side; the product in the tray, where it
        spends its day (Execute now on /bin/true sends it there). The ticks
        are counted on a second instance whose window stays shown, since a
        window in the tray need not change its title."""
        results = {"zephrant": [], "floor": [], "floor+tick": [], "floor+timer": []}
        ticks = {"zephrant-shown": [], "floor+tick": []}
        for run in range(self.args.idle_runs):
            running = {}
            try:
                for which in ("floor", "floor+tick", "floor+timer"):
                    running[which] = self.start(which)[0]
                    running[which].mapped_ns()
                running["zephrant"] = self.start("zephrant")[0]
                window = str(int(running["zephrant"].wait_line("mapped")[2]))
                to_tray(self.desktop, window)
                # Started after the other has gone to the tray, so that the
                # Enter above cannot reach it.
                running["zephrant-shown"] = self.start("zephrant-shown")[0]
                running["zephrant-shown"].mapped_ns()
                time.sleep(2.0)
                before = {w: activity(r.pid) for w, r in running.items()}
                began = time.monotonic_ns()
                # A little over a minute, so that 61 title changes fall in it.
                time.sleep(62.0)
                after = {w: activity(r.pid) for w, r in running.items()}
                ended = time.monotonic_ns()
                minutes = (ended - began) / 60e9
                for which in results:
                    cpu = after[which][0] - before[which][0]
                    switches = (after[which][1] - before[which][1]) / minutes
                    main_switches = (after[which][2] - before[which][2]) / minutes
                    results[which].append((cpu / (ended - began) * 100, switches, main_switches))
                for which in ticks:
                    changes = [t for t, _ in running[which].titles() if began <= t <= ended]
                    if len(changes) >= 61:
                        ticks[which].append((changes[60] - changes[0]) / 1e6)
                    else:
                        print(f"  {which}: only {len(changes)} title changes in the minute",
                              file=sys.stderr, flush=True)
            finally:
                for watched in running.values():
                    watched.stop()
            print(f"  idle run {run + 1}/{self.args.idle_runs}", file=sys.stderr, flush=True)
        return results, ticks

    def time_up_run(self, desktop):
        """Four countdowns of 3 s on a desktop without a tray, interleaved in
        the same minutes so that they share the machine's load: the product
        and the floor (bench/floor/time_up) opening the stamp program, and
        both opening a document whose default application is the stamp.
        Their time-ups are spread over the 3 s cycle (a floor's 0.75 s after
        its product's), so that no two starts overlap. Without a tray each
        time-up minimizes the product's window rather than hiding it (after
        the target has been opened, as with a tray), and a minimized window
        keeps its title up to date."""
        stamp = os.path.join(self.args.tools, "stamp")
        stamps = {which: os.path.join(self.root, f"stamps {which}") for which in TIME_UP_SERIES}
        running = {}
        try:
            product = self.start_time_up_product(desktop, stamp, stamps["zephrant"])
            running["zephrant"] = product
            product.wait_line("title")
            running["floor"] = self.start_time_up_floor(
                desktop, product.install, stamp, stamps["floor"], product, 0.75)
            document_product = None
            for _attempt in range(10):
                document_product = self.start_time_up_product(
                    desktop, stamp, stamps["zephrant document"], document=True)
                document_product.wait_line("title")
                # Its time-ups must fall between the others', which the
                # start-up's length decides: try again when they do not.
                if all(time_up_distance(document_product, other) > 0.3
                       for other in running.values()):
                    break
                document_product.stop()
            running["zephrant document"] = document_product
            running["floor document"] = self.start_time_up_floor(
                desktop, document_product.install, stamp, stamps["floor document"],
                document_product, 0.75, document=True)
            early = memory_kib(product.pid)
            deadline = time.monotonic() + 3 * self.args.time_ups + 30
            warm = None
            while min(len(read_stamps(path)) for path in stamps.values()) < self.args.time_ups:
                if warm is None and len(read_stamps(stamps["zephrant"])) >= 10:
                    time.sleep(0.5)
                    warm = memory_kib(product.pid)
                if time.monotonic() > deadline:
                    raise Failure("too few time-ups: " + ", ".join(
                        f"{w} {len(read_stamps(p))}" for w, p in stamps.items()))
                time.sleep(0.5)
            late = memory_kib(product.pid)
            titles = {which: watched.titles() for which, watched in running.items()}
        finally:
            for watched in running.values():
                watched.stop()
        lat = {which: latencies(titles[which], read_stamps(stamps[which])[:self.args.time_ups])
               for which in TIME_UP_SERIES}
        return early, warm, late, lat

    def start_time_up_product(self, desktop, stamp, stamps, document=False):
        install = self.install("zephrant")
        target = stamp.encode()
        env = install.environment(desktop)
        if document:
            target = write_stamp_document(install, stamp).encode()
        with open(install.settings, "wb") as f:
            f.write(SETTINGS.replace(b"spnTime=3600", b"spnTime=3").replace(
                b"edtPath=/bin/true", b"edtPath=" + target))
        env["ZEPHRANT_BENCH_STAMP"] = stamps
        watched = Watched(self.args.tools, "[Quarn Zephrant]", install, env)
        watched.install = install
        watched.mapped_ns()
        return watched

    def start_time_up_floor(self, desktop, install, stamp, stamps, product, offset,
                            document=False):
        """The floor with the product's environment and target, started so
        that its time-ups come offset seconds after the product's."""
        env = install.environment(desktop)
        env["ZEPHRANT_BENCH_STAMP"] = stamps
        count = str(self.args.time_ups)
        arguments = (["--document", "3", count, os.path.join(install.app_dir, STAMP_DOCUMENT)]
                     if document else ["3", count, stamp])
        # The floor's first time-up comes 3 s after its start.
        now = time.monotonic_ns()
        begin = product_time_up_ns(product) + int(offset * 1e9)
        while begin < now + 50_000_000:
            begin += 3_000_000_000
        time.sleep((begin - now) / 1e9)
        return FloorTimer(os.path.join(os.path.dirname(self.args.floor), "time_up"),
                          arguments, env, install.root)


TIME_UP_SERIES = ("zephrant", "floor", "zephrant document", "floor document")
STAMP_DOCUMENT = "alarm.txt"


def write_stamp_document(install, stamp):
    """A text document whose default application, for this install's
    environment, is the stamp program; returns its path."""
    applications = os.path.join(install.data, "applications")
    os.makedirs(applications, exist_ok=True)
    with open(os.path.join(applications, "zephrant-stamp.desktop"), "w") as f:
        f.write(f"[Desktop Entry]\nType=Application\nName=Stamp\nExec={stamp} %f\n"
                "MimeType=text/plain;\n")
    with open(os.path.join(install.config, "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\ntext/plain=zephrant-stamp.desktop\n")
    path = os.path.join(install.app_dir, STAMP_DOCUMENT)
    with open(path, "w") as f:
        f.write("time is up\n")
    return path


def product_time_up_ns(watched):
    """When the next time-up of a countdown of 3 s is due, from its title
    changes: one tick after the one that shows 1 s left."""
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        ones = [t for t, text in watched.titles() if text.endswith("0d:0h:0m:1s")]
        if ones:
            return ones[-1] + 1_000_000_000
        time.sleep(0.05)
    raise Failure("no title showing 1 s left")


def time_up_distance(a, b):
    """The distance in seconds between the time-ups of two countdowns of 3 s,
    around the cycle."""
    gap = (product_time_up_ns(a) - product_time_up_ns(b)) / 1e9 % 3
    return min(gap, 3 - gap)


class FloorTimer:
    """bench/floor/time_up running, with its ticks read as Watched reads the
    product's title changes."""

    def __init__(self, exe, arguments, env, cwd):
        self.lines = []
        self.process = subprocess.Popen([exe, *arguments], stdout=subprocess.PIPE,
                                        stdin=subprocess.DEVNULL, env=env, cwd=cwd, text=True,
                                        start_new_session=True)
        self.pid = self.process.pid
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            fields = line.split()
            if len(fields) == 3 and fields[0] == "title":
                self.lines.append((int(fields[1]), fields[2]))

    def titles(self):
        return list(self.lines)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait()


def to_tray(desktop, window):
    """Enter on "Execute now" (focused when the window opens) sends the window
    to the tray."""
    x11.activate(desktop, window)
    tool("xdotool", "key", "Return", env=desktop.env)
    wait_for(lambda: "IsUnMapped" in tool("xwininfo", "-id", window,
                                                            env=desktop.env, check=False),
                      5, "the window to go to the tray")


def read_stamps(path):
    try:
        with open(path) as f:
            return [int(line) for line in f if line.strip()]
    except FileNotFoundError:
        return []


def latencies(titles, stamps):
    """For each stamp, the time since the tick that used up the interval: the
    title change before the time-up (showing 1 s left) plus one tick period."""
    periods = [b - a for (a, _), (b, _) in zip(titles, titles[1:]) if 0.5e9 < b - a < 1.5e9]
    if not periods:
        raise Failure(f"no ticks in the window's title: {titles[:5]}")
    period = statistics.median(periods)
    before = [t for t, text in titles if text.endswith("0d:0h:0m:1s")]
    result = []
    for stamp in stamps:
        # Only the change of this countdown: one from an earlier one would
        # turn a missing title into a latency of a whole interval.
        earlier = [t for t in before if stamp - 2 * period < t < stamp]
        if earlier:
            result.append((stamp - (earlier[-1] + period)) / 1e6)
    return result


def wayland_memory(args):
    """Peak memory of the product shown on X11 and on Wayland, alternating."""
    root = tempfile.mkdtemp(prefix="zephrant-bench-")
    extra = dict(v.split("=", 1) for v in args.extra_env)
    peaks = {"X11": [], "Wayland": []}
    recorder = report.Run(args.results)
    try:
        sway_home = Install(args.zephrant, os.path.join(root, "sway"))
        os.makedirs(os.path.join(root, "x11"))
        os.chmod(root, 0o755)  # the session user works below it
        with OpenboxDesktop(os.path.join(root, "x11"), tray=True) as x_desktop, \
                SwayDesktop(sway_home.root, sway_home.variables()) as sway:
            for run in range(args.runs + 1):
                for kind in peaks:
                    install = Install(args.zephrant, os.path.join(root, f"{run} {kind}"))
                    with open(install.settings, "wb") as f:
                        f.write(SETTINGS)
                    if kind == "X11":
                        process = install.start(x_desktop)
                        shown = lambda: x11.main_window(x_desktop, process.pid)  # noqa: E731
                    else:
                        give_to(sway.user, install.root)
                        env = {**sway.env, "HOME": install.home,
                               "XDG_CONFIG_HOME": install.config, **extra}
                        process = subprocess.Popen([install.exe], cwd=install.root, env=env,
                                                   stdin=subprocess.DEVNULL,
                                                   stdout=subprocess.DEVNULL,
                                                   stderr=subprocess.DEVNULL,
                                                   start_new_session=True, **sway.run_as)
                        shown = lambda: sway.toplevels(process.pid)  # noqa: E731
                    try:
                        wait_for(shown, 20, f"the window on {kind}", interval=0.05)
                        time.sleep(1.0)
                        peak = memory_kib(process.pid)["VmHWM"]
                    finally:
                        process.terminate()
                        process.wait()
                    if run > 0:  # the first round warms the caches
                        peaks[kind].append(peak)
                print(f"  memory round {run}/{args.runs}", file=sys.stderr, flush=True)
    finally:
        import shutil
        shutil.rmtree(root, ignore_errors=True)
    recorder.record("wayland_memory", {"peaks": peaks, "extra_env": args.extra_env},
               f"{args.runs} starts on each")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zephrant", required=True)
    parser.add_argument("--floor")
    parser.add_argument("--tools", help="folder with xwatch and stamp")
    parser.add_argument("--wayland", action="store_true",
                        help="only the peak memory on Wayland beside X11")
    parser.add_argument("--extra-env", action="append", default=[], metavar="VAR=VALUE",
                        help="with --wayland: a variable for the product on Wayland")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--idle-runs", type=int, default=15)
    parser.add_argument("--time-ups", type=int, default=100)
    parser.add_argument("--only-time-ups", action="store_true",
                        help="measure the time-up latency and memory alone (make noise off), "
                        "without start-up, idle runs and the alarm")
    parser.add_argument("--sound-time-ups", type=int, default=5,
                        help="time-ups with make noise on, per sound server (0: none)")
    parser.add_argument("--windows-exe")
    parser.add_argument("--peer", help="a tray timer from the distribution to time beside it")
    parser.add_argument("--results", required=True,
                        help="record the figures in this file (JSON) for bench/report.py")
    args = parser.parse_args()
    args.zephrant = os.path.abspath(args.zephrant)
    if args.wayland:
        return wayland_memory(args)
    if not (args.floor and args.tools):
        parser.error("--floor and --tools are required unless --wayland is given")
    args.floor, args.tools = os.path.abspath(args.floor), os.path.abspath(args.tools)
    args.peer_name = os.path.basename(args.peer) if args.peer else None

    root = tempfile.mkdtemp(prefix="zephrant-bench-")
    run = report.Run(args.results)
    with OpenboxDesktop(root, tray=True) as desktop:
        bench = Bench(args, desktop, root)
        if not args.only_time_ups:
            print("start-up and memory ...", file=sys.stderr, flush=True)
            run.begin()
            started = {"runs": bench.startup_runs(), "peer_name": args.peer_name}
            run.record("startup", started, f"{args.runs} starts of each")
            run.record("memory", started, f"{args.runs} starts of each")
        if args.idle_runs > 0 and not args.only_time_ups:
            print("idle cost and ticks ...", file=sys.stderr, flush=True)
            run.begin()
            idle, ticks = bench.idle_runs()
            run.record("idle", idle, f"{args.idle_runs} minutes of each")
            run.record("ticks", ticks, f"{args.idle_runs} minutes of each")
    if args.time_ups > 0:
        print(f"{args.time_ups} time-ups (no tray) ...", file=sys.stderr, flush=True)
        workdir = os.path.join(root, "no tray")
        os.makedirs(workdir)
        run.begin()
        with OpenboxDesktop(workdir, tray=False) as plain:
            early, warm, late, lat = bench.time_up_run(plain)
        run.record("time_up_latency", lat, f"{args.time_ups} time-ups of each")
        steps = [("start-up", early)] + ([("10 time-ups", warm)] if warm else [])
        run.record("time_up_memory", {"steps": steps + [(f"{args.time_ups} time-ups", late)]})
    if args.windows_exe and os.path.exists(args.windows_exe):
        run.begin()
        run.record("windows_size", {"bytes": os.path.getsize(args.windows_exe)})
    import shutil
    shutil.rmtree(root, ignore_errors=True)
    if args.sound_time_ups > 0 and not args.only_time_ups:
        run.begin()
        run.record("alarm", sound_bench.run(args.zephrant, args.sound_time_ups),
                   f"{args.sound_time_ups} time-ups of each")
    return 0


if __name__ == "__main__":
    sys.exit(main())
