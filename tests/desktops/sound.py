"""Sound servers as a desktop user runs them, what they play, and the
program's alarm on them.

SoundServer: PulseAudio with Debian's stock configuration (/etc/pulse/
default.pa: with no sound card its null sink auto_null), or PipeWire with
pipewire-pulse and WirePlumber (the sink auto_null too), each on a private
session bus, as the unprivileged session user, in the runtime folder and
HOME given (those of the program's install, so that the program, run as the
same user, finds the server and its cookie as in a desktop session).
Recorder: parec on the sink's monitor with a small latency (on PulseAudio a
sink of its own without rewinds, made the default: a monitor of the stock
sink misses the first milliseconds of a tone that the sink rewinds for).
tones(): the tones in a recording, with their frequencies and lengths;
check_alarm(): that they are the alarm's. SoundSession: the program with
make noise on, on an openbox desktop with trayer and a sound server of its
own. Used by the sound cases and the benchmarks.
"""

import os
import re
import signal
import subprocess
import threading
import time

from desktops import common, x11
from desktops.base import DesktopBase, give_to
from desktops.common import Failure, check, wait_for
from desktops.dbus import SessionBus
from desktops.openbox import OpenboxDesktop
from desktops.processes import stop_process
from desktops.session import Session

RATE = 44100
SINK = "auto_null"


class SoundServer(DesktopBase):
    """kind is "pulseaudio" or "pipewire"; env holds HOME, XDG_CONFIG_HOME and
    XDG_RUNTIME_DIR, in folders the session user may own."""

    def __init__(self, workdir, kind, env):
        super().__init__(workdir, {k: env[k] for k in ("HOME", "XDG_CONFIG_HOME",
                                                       "XDG_RUNTIME_DIR")},
                         as_session_user=True)
        self.kind = kind
        self.daemon = None
        self.sink = SINK

    def start(self):
        runtime = self.env["XDG_RUNTIME_DIR"]
        # The server and the pactl that waits for its sink would both make
        # runtime/pulse: pipewire-pulse gives up when pactl makes it first.
        for folder in (self.env["HOME"], runtime, os.path.join(runtime, "pulse")):
            os.makedirs(folder, exist_ok=True)
        for folder in (runtime, os.path.join(runtime, "pulse")):
            os.chmod(folder, 0o700)
        give_to(self.user, self.workdir)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = SessionBus(self._spawn).start()
        if self.kind == "pulseaudio":
            # The stock default.pa and daemon.conf (it exits 20 s after its
            # last client, longer than a case takes).
            self.daemon = self._spawn("pulseaudio", [
                "pulseaudio", "--daemonize=no", "--log-target=stderr"])
        else:
            self.daemon = self._spawn("pipewire", ["pipewire"])
            self._spawn("wireplumber", ["wireplumber"])
            self._spawn("pipewire-pulse", ["pipewire-pulse"])
        wait_for(self._has_sink, 20, f"{self.kind}'s sink {SINK}", interval=0.1)

    def add_recorded_sink(self):
        """On PulseAudio, a null sink without rewinds as the default, for recording."""
        if self.kind == "pulseaudio":
            check(self.pactl("load-module", "module-null-sink", "sink_name=recorded",
                             "norewinds=1").strip(), "no recorded sink")
            self.pactl("set-default-sink", "recorded")
            self.sink = "recorded"

    def _has_sink(self):
        if self.daemon.poll() is not None:
            raise Failure(f"{self.kind} ended with {self.daemon.returncode} (see its log)")
        return SINK in self.pactl("list", "short", "sinks")

    def pactl(self, *args):
        result = subprocess.run(["pactl", *args], stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, env=self.env, timeout=10, **self.run_as)
        return result.stdout if result.returncode == 0 else ""

    def pids(self):
        """The server's own processes (not its bus)."""
        return [p.pid for p in self.processes[1:] if p.poll() is None]

    def signal(self, number):
        for pid in self.pids():
            os.kill(pid, number)

    def stop(self):
        # A stopped server would not hear SIGTERM.
        for process in self.processes:
            try:
                os.killpg(process.pid, signal.SIGCONT)
            except (ProcessLookupError, PermissionError):
                pass
        super().stop()


class Recorder:
    """parec on the monitor of the server's sink, 16-bit mono at RATE, read
    by a thread; entering it waits until samples flow. first_at is the
    CLOCK_REALTIME time of the first sample, as far as its arrival tells."""

    def __init__(self, server, latency_ms=5):
        self.server = server
        self.latency_ms = latency_ms
        self.data = bytearray()
        self.first_at = None
        self.process = None
        self.thread = None

    def __enter__(self):
        self.process = subprocess.Popen(
            ["parec", f"--latency-msec={self.latency_ms}", "-d", self.server.sink + ".monitor",
             "--raw", "--format=s16le", f"--rate={RATE}", "--channels=1"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            env=self.server.env, start_new_session=True, **self.server.run_as)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        try:
            wait_for(lambda: len(self.data) > RATE // 10, 10, "the recorder's samples")
        except BaseException:
            self.__exit__()
            raise
        return self

    def _read(self):
        while True:
            chunk = os.read(self.process.stdout.fileno(), 65536)
            if not chunk:
                return
            if self.first_at is None:
                self.first_at = time.time() - len(chunk) / 2 / RATE
            self.data += chunk

    def __exit__(self, *exc):
        stop_process(self.process)
        self.thread.join(timeout=5)
        self.process.stdout.close()

    def samples(self):
        data = bytes(self.data[:len(self.data) // 2 * 2])
        return memoryview(data).cast("h").tolist()


def tones(samples, rate=RATE):
    """The tones in samples: (start s, length ms, frequency Hz) each. A tone is
    a run of samples whose envelope (the largest magnitude within a period of
    the lowest tone) stays above a fifth of the loudest; where two tones
    follow without a pause, their fades meet below that."""
    if not samples:
        return []
    window = rate // 760 + 2
    magnitudes = [abs(x) for x in samples]
    peak = max(magnitudes)
    if peak < 1000:
        return []
    threshold = peak / 5
    half = window // 2
    loud = [False] * len(samples)
    # Each loud sample makes its window's neighbourhood loud.
    for i, m in enumerate(magnitudes):
        if m >= threshold:
            for j in range(max(i - half, 0), min(i + half + 1, len(samples))):
                loud[j] = True
    found = []
    i = 0
    while i < len(samples):
        if not loud[i]:
            i += 1
            continue
        start = i
        while i < len(samples) and loud[i]:
            i += 1
        # Half periods between the first and the last sign change of the
        # middle three fifths, away from the fades.
        edge = (i - start) // 5
        changes = [k for k in range(start + edge + 1, i - edge)
                   if (samples[k - 1] < 0) != (samples[k] < 0)]
        seconds = (changes[-1] - changes[0]) / rate if len(changes) > 1 else 0
        found.append((start / rate, (i - start) * 1000 / rate,
                      (len(changes) - 1) / 2 / seconds if seconds else 0))
    return found


ALARM = [(1000, 30), (1200, 40), (890, 25), (760, 40)] * 2


def check_alarm(found, tolerance_ms=4):
    """Fails unless found holds the alarm's eight tones, at their pitches
    (within 3 %) and lengths (within tolerance_ms), in order."""
    summary = ", ".join(f"{f:.0f} Hz {length:.1f} ms" for _, length, f in found)
    check(len(found) == len(ALARM), f"{len(found)} tones recorded, not 8: {summary}")
    for (_, length, frequency), (want_f, want_ms) in zip(found, ALARM):
        check(abs(frequency - want_f) <= want_f * 0.03 and abs(length - want_ms) <= tolerance_ms,
              f"recorded {summary}; expected {ALARM}")


class SoundSession(Session):
    """The program with an interval of 3 s and make noise on, on an openbox
    desktop with trayer and a sound server of its own (server), run as the
    server's user. A window hidden in the tray does not update its title;
    with run once on, the title shows the next interval once the time-up
    has ended."""

    def __init__(self, exe, name):
        super().__init__(exe, name)
        self.server = None
        self.window = None

    def start(self, kind, run_once=1):
        self.write_settings(spnTime=3, edtPath=self.target, RunOnce=run_once, MakeNoise=1,
                            Enabled=1)
        self.desktop = OpenboxDesktop(self.root, tray=True, env=self.install.variables())
        self.desktop.start()
        self.server = SoundServer(self.root, kind, self.install.variables())
        self.server.start()
        # The program runs as the server's user, finding it by its runtime folder.
        self.env = self.install.environment(self.desktop)
        self.launch(run_as=self.server.run_as)
        self.window = x11.wait_main_window(self.desktop, self.process, visible=False)

    def remaining(self):
        """The seconds left in the title; None when it does not read as a
        countdown (polled as fast as the alarm is timed, a miss is retried)."""
        return common.countdown(x11.title(self.desktop, self.window))

    def await_time_up(self):
        """Waits for the time-up; returns (tick, end): the tick's time (one
        second after the title showed 1 s left) and when the title showed the
        next interval again, both CLOCK_REALTIME."""
        wait_for(lambda: self.remaining() == 1, 10, "1 s left", interval=0.005)
        tick = time.time() + 1.0
        wait_for(lambda: self.remaining() == 3, 30, "the next interval", interval=0.005)
        return tick, time.time()

    def wait_launch(self, count=1):
        """The start time of the target's count-th launch."""
        return self.wait_launches(count, 30)[count - 1]

    def quit_time(self, how):
        """Ends the program by SIGTERM or by the close box; the seconds it took."""
        began = time.monotonic()
        if how == "close box":
            self.desktop.tool("xdotool", "key", "--window", self.window, "alt+F4")
        else:
            self.process.send_signal(signal.SIGTERM)
        try:
            code = self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            raise Failure(f"zephrant still running 60 s after the {how}")
        check(code == 0, f"exit status {code} after the {how}")
        return time.monotonic() - began

    def saved_enabled(self):
        """The timer's Enabled in settings.ini; None when it is not there."""
        with open(self.settings) as ini:
            match = re.search(r"^Enabled=(\d+)", ini.read(), re.M)
        return match.group(1) if match else None

    def close(self):
        if self.process and self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        if self.server:
            self.server.stop()
        super().close()
