#!/usr/bin/env python3
"""Measures the Windows edition against its Win32 floor, under Wine.

One private Xvfb display with openbox and an XEmbed tray (trayer), one Wine
prefix and one wineserver kept alive for the whole run, so that what is
timed is the program, not Wine's own start. Each program starts from a
folder of its own (the product with a fixed settings.ini: interval one hour,
running, make noise off).

  win32_bench.py --zephrant EXE --floor EXE [--floor-plain EXE] --memprobe EXE
                 --tools DIR [--runs N] [--idle-seconds S] --results FILE

The figures are recorded in FILE for bench/report.py (measure
"windows_floor"); with tests/ on PYTHONPATH, as bench/run.sh runs it.

1. Start-up: from the fork of `wine PROGRAM` to the MapNotify of its main
   window (bench/tools/xwatch), --runs each after one warm-up run each,
   product and floor in turn; medians and the ratio.
2. Memory, one second after the window mapped: the peak working set and the
   working set as Windows reports them (GetProcessMemoryInfo, read by
   memprobe.exe inside the same prefix), and the process's private resident
   pages as Linux counts them (smaps_rollup), where private bytes would be:
   Wine 8 reports no PrivateUsage for another process.
3. Idle: CPU time and context switches of the program's own threads
   (/proc/PID/task/*, as the Linux bench reads them) over --idle-seconds,
   with the countdown running, the window hidden (minimized into the tray)
   and shown, each program alone on the display; and the wineserver's CPU
   in the same seconds, since on Windows that work is the kernel's.
The floor without the product's manifest (common controls 6, dpi awareness)
is timed beside them when given, to tell what the manifest costs.
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

import bench  # Watched, activity
import report

SETTINGS = (b"[WindowState]\r\nMaximized=0\r\n[User]\r\nspnTime=3600\r\n"
            b"edtPath=notepad.exe\r\nRunOnce=0\r\nMakeNoise=0\r\n[Timer]\r\nEnabled=1\r\n")
PREFIX = {"zephrant": "[Quarn Zephrant]", "floor": "Floor", "floor-plain": "Floor"}


class Display:
    """Xvfb with openbox and trayer, and Wine's server for the whole run."""

    def __init__(self, root):
        self.processes = []
        self.env = None
        try:
            self._start(root)
        except BaseException:
            self.close()
            raise

    def _start(self, root):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                 "1280x800x24", "-nolisten", "tcp", "-noreset"],
                                pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write_end)
        self.processes.append(xvfb)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=f":{number}", WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=",
                        WINEPREFIX=os.path.join(root, "prefix"))
        for command in (["openbox", "--sm-disable"],
                        ["trayer", "--edge", "bottom", "--align", "right", "--widthtype",
                         "request", "--height", "24"]):
            self.processes.append(subprocess.Popen(command, env=self.env,
                                                   stdout=subprocess.DEVNULL,
                                                   stderr=subprocess.DEVNULL,
                                                   start_new_session=True))
        os.makedirs(self.env["WINEPREFIX"])
        # The server first, in the foreground of a process of ours, so that
        # its pid is known and every program of the run shares it.
        self.server = subprocess.Popen(["wineserver", "-f", "-p"], env=self.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       start_new_session=True)
        self.processes.append(self.server)
        subprocess.run(["wineboot", "-i"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True, timeout=300)
        time.sleep(1.0)
        if self.server.poll() is not None:
            raise RuntimeError("wineserver ended")

    def wineserver_pid(self):
        return self.server.pid

    def close(self):
        if self.env and os.path.isdir(self.env["WINEPREFIX"]):
            subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL)
        for process in reversed(self.processes):
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()


class Install:
    """A folder of its own with the program (and the product's settings).
    bench.Watched starts `exe` in `root`: here `wine`, which execs into the
    Windows program and so keeps the pid that xwatch forked."""

    exe = "wine"

    def __init__(self, program, root, settings):
        os.makedirs(root)
        self.root = root
        self.program = os.path.join(root, os.path.basename(program))
        shutil.copy2(program, self.program)
        if settings:
            with open(os.path.join(root, "settings.ini"), "wb") as f:
                f.write(SETTINGS)


def memory(display, memprobe, prefix, pid):
    """Windows' figures (memprobe) and Linux's for the same process: its
    private pages (what no other process shares, smaps_rollup) and threads."""
    out = subprocess.run(["wine", memprobe, prefix], env=display.env, capture_output=True,
                         text=True, timeout=60).stdout.split()
    fields = dict(zip(out[0::2], out[1::2]))
    figures = {k: int(v) / 2**20 for k, v in fields.items() if k != "pid"}
    private_kib = 0
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith(("Private_Clean:", "Private_Dirty:")):
                private_kib += int(line.split()[1])
    figures["private_pages"] = private_kib / 1024
    figures["threads"] = len(os.listdir(f"/proc/{pid}/task"))
    return figures


class Run:
    def __init__(self, args, display, root):
        self.args = args
        self.display = display
        self.root = root
        self.count = 0

    def start(self, which, arguments=()):
        self.count += 1
        exe = {"zephrant": self.args.zephrant, "floor": self.args.floor,
               "floor-plain": self.args.floor_plain}[which]
        install = Install(exe, os.path.join(self.root, f"{self.count} {which}"),
                          which == "zephrant")
        return bench.Watched(self.args.tools, PREFIX[which], install, self.display.env,
                             [install.program, *arguments])

    def startups(self, order):
        results = {which: [] for which in order}
        for run in range(self.args.runs + 1):
            for which in order:
                watched = self.start(which)
                try:
                    startup = (watched.mapped_ns() - watched.start_ns) / 1e6
                    time.sleep(1.0)
                    figures = memory(self.display, self.args.memprobe, PREFIX[which],
                                     watched.pid)
                finally:
                    watched.stop()
                if run > 0:  # the first round warms the caches
                    results[which].append((startup, figures))
            print(f"  start-up round {run}/{self.args.runs}", file=sys.stderr, flush=True)
        return results

    def idle(self, order):
        """Each program alone, hidden then shown, its countdown running."""
        results = {}
        for which in order:
            for shown in (False, True):
                watched = self.start(which, [] if shown or which == "zephrant" else ["--hide"])
                try:
                    if which == "zephrant" or shown:
                        window = watched.wait_line("mapped")[2]
                    if which == "zephrant" and not shown:
                        # A minimize sends the product into the tray.
                        subprocess.run(["xdotool", "windowminimize", window],
                                       env=self.display.env, check=True)
                    time.sleep(3.0)
                    server = self.display.wineserver_pid()
                    before, server_before = bench.activity(watched.pid), cpu_ns(server)
                    began = time.monotonic_ns()
                    time.sleep(self.args.idle_seconds)
                    after, server_after = bench.activity(watched.pid), cpu_ns(server)
                    ended = time.monotonic_ns()
                finally:
                    watched.stop()
                minutes = (ended - began) / 60e9
                results[(which, shown)] = {
                    "cpu": (after[0] - before[0]) / (ended - began) * 100,
                    "switches": (after[1] - before[1]) / minutes,
                    "server": (server_after - server_before) / (ended - began) * 100,
                }
                print(f"  idle {which} {'shown' if shown else 'hidden'}", file=sys.stderr,
                      flush=True)
        return results


def cpu_ns(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as f:
            total += int(f.read().split()[0])
    return total


def figures(startups, idle):
    """What the report module keeps: per program, the medians of the
    start-up runs and the idle figures, hidden and shown."""
    out = {}
    for which, runs in startups.items():
        out[which] = {"startup_ms": statistics.median(s for s, _ in runs), "runs": len(runs)}
        for key in ("peak_working_set", "working_set", "private_pages"):
            out[which][key] = statistics.median(m[key] for _, m in runs)
        for shown in (False, True):
            state = "shown" if shown else "hidden"
            out[which][state] = idle[(which, shown)]
    return out


def wine_version():
    return subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--zephrant", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--floor-plain")
    parser.add_argument("--memprobe", required=True)
    parser.add_argument("--tools", required=True)
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--idle-seconds", type=float, default=60.0)
    parser.add_argument("--results", required=True,
                        help="record the figures in this file (JSON) for bench/report.py")
    args = parser.parse_args()
    for name in ("zephrant", "floor", "floor_plain", "memprobe", "tools"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    order = ["zephrant", "floor"] + (["floor-plain"] if args.floor_plain else [])

    recorder = report.Run(args.results)
    with tempfile.TemporaryDirectory(prefix="zephrant-win32-bench-") as root:
        display = Display(root)
        try:
            run = Run(args, display, root)
            startups = run.startups(order)
            idle = run.idle(order)
        finally:
            display.close()
    recorder.record("windows_floor", {"programs": figures(startups, idle),
                                      "wine": wine_version(),
                                      "idle_seconds": args.idle_seconds},
                    f"{args.runs} starts of each, {args.idle_seconds:.0f} s idle of each state")


if __name__ == "__main__":
    main()
