"""Sound servers as a desktop user runs them, and what they play.

SoundServer: PulseAudio with Debian's stock configuration (/etc/pulse/
default.pa: with no sound card its null sink auto_null), or PipeWire with
pipewire-pulse and WirePlumber (the sink auto_null too), each on a private
session bus, as the unprivileged session user, in the runtime folder and
HOME given (those of the program's install, so that the program, run as the
same user, finds the server and its cookie as in a desktop session).
Recorder: parec on the sink's monitor with a small latency (on PulseAudio a
sink of its own without rewinds, made the default: a monitor of the stock
sink misses the first milliseconds of a tone that the sink rewinds for). tones(): the
tones in a recording, with their frequencies and lengths.
Used by the sound cases and the benchmarks.
"""

import os
import signal
import subprocess
import threading
import time

import xsession
from xsession import Failure, check

RATE = 44100
SINK = "auto_null"


class SoundServer(xsession.ProcessSet):
    """kind is "pulseaudio" or "pipewire"; env holds HOME, XDG_CONFIG_HOME and
    XDG_RUNTIME_DIR, in folders the session user may own."""

    def __init__(self, workdir, kind, env):
        self.workdir = workdir
        self.kind = kind
        self.run_as, self.user = xsession.session_user()
        self.processes = []
        self.daemon = None
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(xsession.FOREIGN)}
        self.env.update({k: env[k] for k in ("HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR")})
        if self.user:
            self.env.update(USER=self.user.pw_name, LOGNAME=self.user.pw_name)
        self.sink = SINK

    def start(self):
        for folder in (self.env["HOME"], self.env["XDG_RUNTIME_DIR"]):
            os.makedirs(folder, exist_ok=True)
        os.chmod(self.env["XDG_RUNTIME_DIR"], 0o700)
        xsession.give_to(self.user, self.workdir)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = xsession.SessionBus(self._spawn).start()
        if self.kind == "pulseaudio":
            # The stock default.pa and daemon.conf (it exits 20 s after its
            # last client, longer than a case takes).
            self.daemon = self._spawn("pulseaudio", [
                "pulseaudio", "--daemonize=no", "--log-target=stderr"])
        else:
            self.daemon = self._spawn("pipewire", ["pipewire"])
            self._spawn("wireplumber", ["wireplumber"])
            self._spawn("pipewire-pulse", ["pipewire-pulse"])
        xsession.wait_for(self._has_sink, 20, f"{self.kind}'s sink {SINK}", interval=0.1)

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
        for process in reversed(self.processes):
            xsession.stop_process(process)
        self.processes = []


class Recorder:
    """parec on the monitor of the server's sink, 16-bit mono at RATE, read
    by a thread; started() waits until samples flow. started_at is the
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
            ["parec", f"--latency-msec={self.latency_ms}", "-d", self.server.sink + ".monitor", "--raw",
             "--format=s16le", f"--rate={RATE}", "--channels=1"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            env=self.server.env, start_new_session=True, **self.server.run_as)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        xsession.wait_for(lambda: len(self.data) > RATE // 10, 10, "the recorder's samples")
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
        xsession.stop_process(self.process)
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
