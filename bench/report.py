#!/usr/bin/env python3
"""Keeps the figures of the benchmarks and writes them into BENCHMARKS.md.

A run records each measure's raw figures in a results file (JSON) with the
date, the machine and the load average; BENCHMARKS.md is then written from
it: the text above the line MARK is kept as it is, and below it each measure
of MEASURES gets a section of its own, in the order of MEASURES, with its
date and machine in the heading, how its figures are taken, one table and
its goal. A measure that this run did not take keeps its section from the
file as it was.

A new measure is one entry of MEASURES (its key, title, how it is taken, its
goal and a function from the recorded figures to the table's rows), and one
call of Run.record under that key where the figures are taken.

  report.py RESULTS [--record KEY=JSON_FILE ...] [--write BENCHMARKS.md]
"""

import argparse
import datetime
import json
import os
import platform
import statistics
import subprocess
import sys
import textwrap
from typing import Callable, NamedTuple

MARK = "<!-- Written by make bench (bench/report.py) from here to the end. -->"
BLOCK = "<!-- measure: {} -->"


class Table(NamedTuple):
    columns: list
    rows: list
    met: object = None  # True, False, or None where the measure has no goal


class Measure(NamedTuple):
    key: str
    title: str
    how: str
    goal: str
    table: Callable[[dict], Table]


def median(values):
    return statistics.median(values) if values else float("nan")


def quantile(values, q):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(q * len(ordered)))]


def fmt(value):
    return f"{value:.3f}" if abs(value) < 10 else f"{value:.1f}"


# The programs of the start-up runs, in the order of the tables.
STARTED = (("zephrant", "Zephrant"), ("floor+text", "the floor with one line of text"),
           ("floor", "the bare floor (no text: the lower bound)"))


def started(data, column, unit, scale=1.0):
    """Rows of a start-up figure for each program, with its ratio to the
    floor with text."""
    runs = data["runs"]
    names = STARTED + ((("peer", f"the peer, {data['peer_name']}"),) if runs.get("peer") else ())
    value = {which: median([r[column] for r in runs[which]]) / scale for which, _ in names}
    reference = value["floor+text"]
    rows = [[name, f"{fmt(value[which])} {unit}", f"{value[which] / reference:.2f}",
             len(runs[which])] for which, name in names]
    return Table(["Program", "Median", "× the floor with text", "runs"], rows), value


def startup_table(data):
    table, value = started(data, 0, "ms")
    met = value["zephrant"] <= 1.15 * value["floor+text"]
    if "peer" in value:
        met = met and value["peer"] >= 2 * value["zephrant"]
        table.rows[-1][0] += f" ({value['peer'] / value['zephrant']:.2f} × Zephrant)"
    return table._replace(met=met)


def memory_table(data):
    table, value = started(data, 1, "MiB", 1024)
    return table._replace(met=value["zephrant"] <= 1.05 * value["floor+text"])


def idle_table(data):
    names = (("zephrant", "Zephrant, in the tray"), ("floor", "the floor, shown"),
             ("floor+tick", "the floor, hidden, setting its title every second"),
             ("floor+timer", "the floor, hidden, a precise one-second timer and nothing else"))
    rows, value = [], {}
    for which, name in names:
        runs = data[which]
        value[which] = [median([r[i] for r in runs]) for i in range(3)]
        cpu, switches, main = value[which]
        rows.append([name, f"{cpu:.3f} %", f"{switches:.0f}", f"{main:.0f}", len(runs)])
    cpu, switches, main = value["zephrant"]
    return Table(["Program", "CPU (of one core)", "Switches a minute, all threads",
                  "main thread", "minutes"], rows, cpu < 0.05 and switches <= 63 and main <= 63)


def ticks_table(data):
    rows, worst_product = [], None
    for which, name in (("zephrant-shown", "Zephrant, a second instance, window shown"),
                        ("floor+tick", "the floor's one-second title timer")):
        errors = [t - 60000 for t in data.get(which, [])]
        if not errors:
            continue
        worst = max(errors, key=abs)
        if which == "zephrant-shown":
            worst_product = worst
        rows.append([name, f"{median(errors):+.2f} ms", f"{worst:+.2f} ms", len(errors)])
    return Table(["Program", "Median", "Worst", "minutes"], rows,
                 None if worst_product is None else abs(worst_product) <= 2)


def latency_table(data):
    rows, met = [], None
    for product, floor, target in (("zephrant", "floor", "a program"),
                                   ("zephrant document", "floor document", "a document")):
        z, f = data.get(product), data.get(floor)
        if not z or not f:
            continue
        zm, zp, fm, fp = median(z), quantile(z, 0.9), median(f), quantile(f, 0.9)
        rows.append([f"Zephrant, {target}", f"{zm:.2f} ms", f"{zp:.2f} ms", f"{max(z):.2f} ms",
                     f"{zm / fm:.2f} / {zp / fp:.2f}", len(z)])
        rows.append([f"its floor, {target}", f"{fm:.2f} ms", f"{fp:.2f} ms", f"{max(f):.2f} ms",
                     "", len(f)])
        if product == "zephrant":
            met = all(a <= 1.5 * b or a - b <= 1.0 for a, b in ((zm, fm), (zp, fp)))
    return Table(["Program, target", "Median", "90th percentile", "Worst",
                  "× its floor (median / 90th)", "time-ups"], rows, met)


def time_up_memory_table(data):
    rows = [[f"after {step}", f"{m['VmHWM'] / 1024:.2f} MiB", f"{m['VmRSS'] / 1024:.2f} MiB"]
            for step, m in data["steps"]]
    first = dict(data["steps"])
    base = first.get("10 time-ups", first["start-up"])
    return Table(["When", "Peak RSS (VmHWM)", "Current RSS (VmRSS)"], rows,
                 data["steps"][-1][1]["VmHWM"] <= base["VmHWM"])


def windows_table(data):
    return Table(["File", "Size"], [["zephrant.exe", f"{data['bytes'] / 1024:.0f} KiB"]])


def windows_floor_table(data):
    programs = data["programs"]
    names = [("zephrant", "zephrant.exe"), ("floor", "the floor"),
             ("floor-plain", "the floor without the manifest")]
    names = [(key, name) for key, name in names if key in programs]
    z, f = programs["zephrant"], programs["floor"]

    def row(label, value, unit, digits):
        cells = [f"{value(programs[key]):.{digits}f}{unit}" for key, _ in names]
        return [label, *cells, f"{value(z) / value(f):.2f}" if value(f) else "–"]
    rows = [row("start-up to the window mapped", lambda p: p["startup_ms"], " ms", 1),
            row("peak working set", lambda p: p["peak_working_set"], " MiB", 2),
            row("private resident pages (Linux)", lambda p: p["private_pages"], " MiB", 2)]
    for state in ("hidden", "shown"):
        rows += [row(f"idle CPU, {state}", lambda p: p[state]["cpu"], " %", 3),
                 row(f"context switches a minute, {state}", lambda p: p[state]["switches"], "", 0),
                 row(f"wineserver CPU meanwhile, {state}", lambda p: p[state]["server"], " %", 3)]
    met = (z["startup_ms"] <= 1.1 * f["startup_ms"]
           and z["peak_working_set"] <= 1.1 * f["peak_working_set"]
           and all(z[s]["switches"] <= 1.1 * f[s]["switches"] for s in ("hidden", "shown")))
    return Table(["Measure", *[name for _, name in names], "zephrant / the floor"], rows, met)


def wayland_table(data):
    rows = [[kind, f"{median(values) / 1024:.1f} MiB", len(values)]
            for kind, values in data["peaks"].items()]
    if data.get("extra_env"):
        rows[-1][0] += f" (with {' '.join(data['extra_env'])})"
    return Table(["Session", "Peak RSS (median)", "starts"], rows)


def save_table(data):
    rows = []
    for b in data["benchmarks"]:
        if b.get("aggregate_name") in ("stddev", "cv"):
            continue
        unit = b.get("time_unit", "ns")
        name = b.get("run_name", b["name"])
        if "aggregate_name" in b:
            name += f", {b['aggregate_name']} of {b['repetitions']} repetitions"
        rows.append([name, f"{b['real_time']:.3f} {unit}", f"{b['cpu_time']:.3f} {unit}"])
    return Table(["Benchmark", "Wall time a save", "CPU time a save"], rows)


def alarm_table(data):
    def cell(values):
        return f"{median(values):.0f} ms ({max(values):.0f})" if values else "-"
    rows = [[kind, cell(f["unheard"]["latencies"]), cell(f["unheard"]["freezes"]),
             cell(f["recorded"]["latencies"]), cell(f["recorded"]["bursts"]),
             f"{data['tones_ms']} ms of tones, + the time-up floor above"]
            for kind, f in data["servers"].items()]
    return Table(["Sound server", "Nobody recording: tick to target, median (max)",
                  "window frozen, median (max)", "Recorded: tick to target, median (max)",
                  "burst, median (max)", "Floor"], rows)


def running_targets_table(data):
    rows = [["Threads before the first launch", data["threads_before"]],
            [f"Threads with {data['running_children']:,} targets running",
             data["threads_running"]],
            ["Zombies with them running", data["zombies_running"]],
            [f"Launches started, of {data['launches']:,}",
             f"{data['started']:,} in {data['seconds']:.2f} s"],
            ["After killing them: children left, zombies",
             f"{data['children_left']}, {data['zombies_after']}"]]
    # One helper thread at most, whatever the number of targets.
    met = (data["threads_running"] - data["threads_before"] <= 1
           and data["zombies_running"] == 0)
    limited = data.get("limited")
    if limited:
        added = limited["tasks_after"] - limited["tasks_before"]
        rows += [[f"Launches started under a limit of {limited['limit']} tasks "
                  f"(uid {limited['uid']}, tasks before: {limited['tasks_before']})",
                  f"{limited['started']} of {limited['launches']}"],
                 ["Tasks a target under the limit", f"{limited['tasks_per_target']:.2f} "
                  f"({added} tasks for {limited['started']} targets)"]]
        met = met and added - limited["started"] <= 1
    else:
        rows.append(["Launches under a limit", "not measured"])
        met = None if met else False
    return Table(["Figure", "Value"], rows, met)


MEASURES = (
    Measure("startup", "Start-up",
            "`bench/tools/xwatch` selects SubstructureNotify on the root window, then "
            "forks and executes the program; the figure is the time from the fork to the "
            "MapNotify of the first top-level window whose title is the program's "
            "(CLOCK_MONOTONIC), for the peer of its first window of any title (its list of "
            "alarms). One warm-up run of each, then the runs in turn (Zephrant, the floor "
            "with text, the bare floor, the peer); medians. Each starts from a fresh folder "
            "and home folder with no session bus (so the peer takes an XEmbed tray icon, as "
            "Zephrant does).",
            "Zephrant ≤ 1.15 × the floor with text; the peer ≥ 2 × Zephrant.", startup_table),
    Measure("memory", "Memory after start-up",
            "VmHWM (peak resident set) from `/proc/PID/status` one second after the main "
            "window mapped, in the start-up runs.",
            "Zephrant ≤ 1.05 × the floor with text.", memory_table),
    Measure("idle", "Idle cost",
            "Zephrant with its window in the tray (Enter on \"Execute now\" with target "
            "`/bin/true` sends it there: where it spends its day) and the floors side by side "
            "for 62 s: CPU time from `/proc/PID/task/*/schedstat`, context switches "
            "(voluntary and involuntary) from `/proc/PID/task/*/status`, summed over "
            "threads and scaled to one minute; the main thread's switches apart. The hidden "
            "floor with a bare precise timer is the realistic lower bound: one wake-up a tick "
            "under Qt.",
            "below 0.05 % of a core; one wake-up a tick (at most 63 switches a minute).",
            idle_table),
    Measure("ticks", "Tick accuracy",
            "A window in the tray need not keep its title up to date, so the ticks come from "
            "a second Zephrant (its own folder, the same one-hour countdown) whose window "
            "stays shown in the same minutes: the time from one change of its title "
            "(`_NET_WM_NAME`, as xwatch sees the PropertyNotify) to the 60th after it, less "
            "60 s. Its own cost is no part of the idle figures.",
            "every minute within ±2 ms of 60 s.", ticks_table),
    Measure("time_up_latency", "Time-up latency",
            "A real countdown of 3 s (make noise off) opening `bench/tools/stamp`, which "
            "appends its own CLOCK_MONOTONIC start time to a file; on a second private "
            "display without a tray, where each time-up minimizes the window and its title "
            "keeps changing (the target is opened first, so the path is the one taken with "
            "a tray). The tick that uses up the interval is the title change showing 1 s "
            "left plus the median tick period; the figure runs from there to the stamp. Its "
            "floor (`bench/floor/time_up`) is a `timerfd` on absolute times that "
            "`posix_spawn`s the same stamp on its third tick (a session of its own, streams "
            "on `/dev/null`) and prints each tick, read alike; its ticks are taken at its own "
            "wake-up, Zephrant's when the X server reports the title, so the floor's figure "
            "is if anything the larger. A document: a second Zephrant opens `alarm.txt`, whose "
            "default application is the stamp, and the floor with `--document` opens it "
            "with the same GIO call. The four countdowns share the minutes, their time-ups "
            "spread over the 3 s cycle so that no two starts overlap. "
            "`make bench BENCH_ARGS=--only-time-ups` takes this measure alone.",
            "for a program, median and 90th percentile within 1.5 × the floor or 1 ms of "
            "it.", latency_table),
    Measure("time_up_memory", "Memory over time-ups",
            "VmHWM and VmRSS of the time-up run's Zephrant after start-up, after 10 time-ups "
            "and after the last.",
            "no growth from the 10th time-up on.", time_up_memory_table),
    Measure("alarm", "The alarm, make noise on",
            "`bench/sound_bench.py`: time-ups at an interval of 3 s with make noise and run "
            "once on, each in a run of its own, on an Xvfb desktop with openbox and trayer "
            "and a sound server of its own run as the session user: PulseAudio (Debian's "
            "stock configuration) and PipeWire (with pipewire-pulse and WirePlumber). The "
            "tick is one second after the title showed 1 s left. Nobody recording, as on a "
            "machine without a sound card: from the tick to the target's start, and to the "
            "title showing the next interval again (the window frozen meanwhile). Recorded "
            "(a recorder on the sink): the tick to the target, and the burst, from the first "
            "tone's start to the last tone's end in the recording. The floor is the tones' "
            "own length and the time-up latency's floor (make noise off). "
            "`bench/bench.py --sound-time-ups N` sets the time-ups per server (0: none).",
            "", alarm_table),
    Measure("windows_size", "Windows edition",
            "The size of `zephrant.exe` cross-built with MinGW-w64 (Release, static C++ "
            "runtime, stripped), when MinGW-w64 is installed.", "", windows_table),
    Measure("windows_floor", "Windows edition against its Win32 floor",
            "`bench/win32_bench.py`, under Wine, when MinGW-w64 and Wine are there: "
            "`zephrant.exe` and the Win32 floor (`bench/win32/floor.cpp`: the same kinds of "
            "controls, a tray icon, the title and the status text set once a second, plain "
            "Win32 written the obvious way, with the product's manifest; once more without "
            "it) in turn on one Xvfb display with openbox and trayer, one Wine prefix and one "
            "wineserver for the whole run, each from a folder of its own (Zephrant with the "
            "same one-hour countdown). Start-up: from the fork of `wine PROGRAM` to the "
            "MapNotify of its main window (xwatch), one warm-up run each, medians. Memory, "
            "one second after the window mapped: the peak working set as Windows reports it "
            "(`GetProcessMemoryInfo`, read by `bench/win32/memprobe.cpp` in the same prefix; "
            "Wine reports no private bytes for another process) and the private resident "
            "pages Linux counts for it (`smaps_rollup`). Idle: each program alone, its "
            "countdown running, hidden (minimized into the tray) and shown: CPU time and "
            "context switches of its threads, and the wineserver's CPU in the same seconds "
            "(on Windows that work is the kernel's).",
            "start-up, peak working set and context switches within 1.1 × the floor.",
            windows_floor_table),
    Measure("wayland_memory", "Memory on Wayland",
            "VmHWM one second after the window showed, alternating between the X11 desktop "
            "above (Xvfb, openbox, trayer) and a headless sway session (pixman renderer, "
            "waybar's tray, a session bus, the program run as an unprivileged user); one "
            "warm-up start each. sway tiles the window to fill its output, so its "
            "shared-memory buffers are far larger than the window's on X11. "
            "`bench/bench.py --wayland --extra-env VAR=VALUE` compares a setting.",
            "", wayland_table),
    Measure("save", "Saving the settings",
            "`bench/core/settings_save_bench` (Google Benchmark, Release build, the core "
            "alone): `SaveSettings` of all ten keys into a real file in the temporary "
            "folder; the draft replaces the file once. `make bench-core` runs it alone.",
            "", save_table),
    Measure("running_targets", "Running targets",
            "`bench/core/launch_tasks_bench` (Release build, the launcher of `support/` "
            "without the user interface) opens a script that keeps running (`exec sleep "
            "600`) 1,000 times over and counts its own threads and its zombie children with "
            "them all running; then it kills them. Before that, a worker process (run as "
            "root, of the user nobody: a per-user process limit binds no root process) sets "
            "RLIMIT_NPROC to 60 and opens it 100 times: the launches that start, and the "
            "user's tasks they add, a target. "
            "`make bench-core` runs it alone.",
            "threads and zombies flat (at most one thread more with 1,000 targets running "
            "than before the first launch; no zombie); one task a target under the limit.",
            running_targets_table),
)


def machine():
    model = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        ram = int(f.readline().split()[1]) // 1024
    try:
        qt = subprocess.run(["qtpaths6", "--qt-version"], capture_output=True,
                            text=True).stdout.strip()
    except FileNotFoundError:
        qt = ""
    return {"cores": os.cpu_count(), "cpu": model, "ram_mib": ram,
            "system": f"{platform.system()} {platform.release()}", "qt": qt or "?"}


def now():
    return datetime.datetime.now(datetime.timezone.utc)


class Run:
    """One run of the benchmarks: the results file, the machine, and when
    the measures about to be recorded began, with the load average then."""

    def __init__(self, path):
        self.path = path
        self.machine = machine()
        self.begin()

    def begin(self):
        self.began, self.load = now(), os.getloadavg()[0]

    def record(self, key, data, note=""):
        results = load(self.path)
        results[key] = {"taken": self.began.isoformat(timespec="minutes"),
                        "ended": now().isoformat(timespec="minutes"),
                        "machine": self.machine, "load": [self.load, os.getloadavg()[0]],
                        "note": note, "data": data}
        with open(self.path, "w") as f:
            json.dump(results, f, indent=1)


def load(path):
    try:
        with open(path) as f:
            return json.load(f)
    except FileNotFoundError:
        return {}


def section(measure, result):
    m = result["machine"]
    taken = datetime.datetime.fromisoformat(result["taken"])
    ended = datetime.datetime.fromisoformat(result.get("ended", result["taken"]))
    table = measure.table(result["data"])
    until = f"–{ended:%H:%M}" if ended > taken else ""
    measured = (f"Measured {taken:%Y-%m-%d %H:%M}{until} UTC; {m['ram_mib']} MiB RAM, "
                f"{m['system']}, "
                f"Qt {m['qt']}; load average {result['load'][0]:.1f} at the start, "
                f"{result['load'][1]:.1f} at the end"
                + (f"; {result['note']}" if result["note"] else "") + ".")
    lines = [BLOCK.format(measure.key),
             f"## {measure.title} ({taken:%Y-%m-%d}, {m['cores']} cores, {m['cpu']})", "",
             textwrap.fill(measured, 78), "", textwrap.fill(measure.how, 78), "",
             "| " + " | ".join(table.columns) + " |",
             "|" + "---|" * len(table.columns)]
    lines += ["| " + " | ".join(str(cell) for cell in row) + " |" for row in table.rows]
    if measure.goal:
        verdict = {True: "met", False: "not met", None: "not measured"}[table.met]
        # The verdict stays on one line: "\0" is no space to textwrap.
        bold = f"**{verdict.capitalize()}.**".replace(" ", "\0")
        lines += ["", textwrap.fill(f"Goal: {measure.goal} {bold}", 78).replace("\0", " ")]
    return "\n".join(lines) + "\n"


def write(results_path, document):
    """Rewrites the measures' sections of document from the results file."""
    with open(document) as f:
        text = f.read()
    head, mark, tail = text.partition(MARK)
    if not mark:
        raise SystemExit(f"{document} has no line {MARK!r}")
    kept = {}
    for block in tail.split("<!-- measure: ")[1:]:
        key = block.split(" -->", 1)[0]
        kept[key] = ("<!-- measure: " + block).strip("\n") + "\n"
    results = load(results_path)
    sections = []
    for measure in MEASURES:
        if measure.key in results:
            sections.append(section(measure, results[measure.key]))
        elif measure.key in kept:
            sections.append(kept[measure.key])
    with open(document, "w") as f:
        f.write(head + MARK + "\n\n" + "\n".join(sections))
    return sections


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results", help="the results file (JSON) that a run writes")
    parser.add_argument("--record", action="append", default=[], metavar="KEY=JSON_FILE",
                        help="record a measure taken by another program (its JSON output)")
    parser.add_argument("--write", metavar="BENCHMARKS.md",
                        help="write the measures' sections of this file")
    args = parser.parse_args()
    run = Run(args.results)
    for item in args.record:
        key, _, path = item.partition("=")
        if key not in {m.key for m in MEASURES}:
            parser.error(f"no measure {key!r}")
        with open(path) as f:
            run.record(key, json.load(f))
    if args.write:
        print("\n".join(write(args.results, args.write)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
