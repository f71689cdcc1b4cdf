"""The alarm's cost with make noise on, on PulseAudio (Debian's stock
configuration) and on PipeWire (with pipewire-pulse and WirePlumber), each
run as the session user: for each server, time-ups at an interval of 3 s.
Unheard: nobody records, as on a machine without a sound card; the tick to
the target's start and the window's freeze (the tick to the next interval in
the title), each time-up in a run of its own. Recorded: a recorder on the sink; the burst (the first tone's
start to the last tone's end, in the recording). The floor is the tones'
own length, 270 ms, and the time-up floor of the main table (make noise
off). Used by bench.py (--sound-time-ups); alone, with tests/ on PYTHONPATH:
  PYTHONPATH=tests python3 bench/sound_bench.py ZEPHRANT [TIME-UPS]
"""

import os
import shutil
import statistics
import sys
import time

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
    """The table (Markdown) of both servers."""
    lines = ["| sound server | nobody recording: tick to target, median (max) | "
             "window frozen, median (max) | recorded: burst, median (max) | floor |",
             "|---|---|---|---|---|"]
    raw = []

    def cell(values):
        return f"{statistics.median(values):.0f} ms ({max(values):.0f})" if values else "-"
    for kind in ("pulseaudio", "pipewire"):
        print(f"alarm on {kind} ...", file=sys.stderr, flush=True)
        latencies, freezes, _ = measure(exe, kind, count, recorded=False)
        heard, _, bursts = measure(exe, kind, count, recorded=True)
        lines.append(f"| {kind} | {cell(latencies)} | {cell(freezes)} | {cell(bursts)} | "
                     f"{TONES_MS} ms of tones, + the time-up floor above |")
        raw.append(f"{kind}: unheard, tick to target ms " +
                   ", ".join(f"{v:.0f}" for v in latencies) +
                   "; recorded, tick to target ms " + ", ".join(f"{v:.0f}" for v in heard) +
                   "; bursts ms " + ", ".join(f"{v:.0f}" for v in bursts))
    return "\n".join(lines), raw


if __name__ == "__main__":
    text, raw = run(os.path.abspath(sys.argv[1]), int(sys.argv[2]) if len(sys.argv) > 2 else 5)
    print(text)
    print("\n".join(raw))
