"""The alarm's cost with make noise on, on PulseAudio (Debian's stock
configuration) and on PipeWire (with pipewire-pulse and WirePlumber), each
run as the session user: for each server, time-ups at an interval of 3 s,
each in a run of its own. Unheard: nobody records, as on a machine without
a sound card; the tick to the target's start and the window's freeze (the
tick to the next interval in the title). Recorded: a recorder on the sink;
the tick to the target, and the burst (the first tone's start to the last
tone's end, in the recording). The floor is the tones' own length, 270 ms,
and the time-up latency's floor (make noise off). bench/report.py writes the
table ("alarm"). Used by bench.py (--sound-time-ups); alone, with tests/ on
PYTHONPATH:
  PYTHONPATH=tests python3 bench/sound_bench.py ZEPHRANT [TIME-UPS] --results FILE
"""

import argparse
import os
import shutil
import sys
import time

import report

from desktops.sound import ALARM, Recorder, SoundSession, tones

TONES_MS = sum(ms for _, ms in ALARM)


def measure(exe, kind, count, recorded):
    """Figures of count time-ups, in ms, each in a run of its own with run
    once on: the title of a window hidden in the tray does not change."""
    latencies, freezes, bursts = [], [], []
    for _ in range(count):
        s = SoundSession(exe, f"bench-{kind}")
        try:
            s.start(kind)
            if recorded:
                s.server.add_recorded_sink()
                with Recorder(s.server) as recorder:
                    tick, end = s.await_time_up()
                    launched = s.wait_launch()
                    time.sleep(0.3)
                found = tones(recorder.samples())
                if len(found) == 8:
                    bursts.append((found[-1][0] + found[-1][1] / 1000 - found[0][0]) * 1000)
            else:
                tick, end = s.await_time_up()
                launched = s.wait_launch()
            latencies.append((launched - tick) * 1000)
            freezes.append((end - tick) * 1000)
        finally:
            s.close()
            shutil.rmtree(s.root, ignore_errors=True)
    return latencies, freezes, bursts


def run(exe, count):
    """The figures of both servers, in ms, for bench/report.py's alarm table:
    each server's tick to target and window frozen with nobody recording,
    and tick to target and bursts in a recording."""
    servers = {}
    for kind in ("pulseaudio", "pipewire"):
        print(f"alarm on {kind} ...", file=sys.stderr, flush=True)
        latencies, freezes, _ = measure(exe, kind, count, recorded=False)
        heard, _, bursts = measure(exe, kind, count, recorded=True)
        servers[kind] = {"unheard": {"latencies": latencies, "freezes": freezes},
                         "recorded": {"latencies": heard, "bursts": bursts}}
    return {"servers": servers, "tones_ms": TONES_MS}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("zephrant")
    parser.add_argument("time_ups", nargs="?", type=int, default=5,
                        help="time-ups per server, heard and unheard each")
    parser.add_argument("--results", required=True,
                        help="record the figures in this file (JSON) for bench/report.py")
    args = parser.parse_args()
    recorder = report.Run(args.results)
    recorder.record("alarm", run(os.path.abspath(args.zephrant), args.time_ups),
                    f"{args.time_ups} time-ups of each")
    return 0


if __name__ == "__main__":
    sys.exit(main())
