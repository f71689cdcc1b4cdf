#!/usr/bin/env python3
"""End-to-end checks of the alarm through real sound servers.

Each case starts a desktop (Xvfb, openbox, trayer) and a sound server of its
own: PulseAudio with Debian's stock configuration (its null sink, nobody
recording unless the case records) or PipeWire with pipewire-pulse and
WirePlumber, run as the unprivileged session user with its own runtime
folder, as is the program. The program runs with an interval of 3 s and
make noise on, mostly with run once (a window hidden in the tray does not
update its title, which tells the end of the time-up); the target script
logs its start time. What is measured: the
time-up tick (one second after the title showed 1 s left), the end of the
time-up (the title showing the next interval), the target's start, and in
the recording the tones.

Usage: sound_e2e.py --exe PATH [--case NAME ...] [--keep] | --list
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import sound_servers  # noqa: E402
import xsession  # noqa: E402
from xsession import Failure, check  # noqa: E402

# Bounds with room for a busy machine; the alarm itself takes about 0.4 s
# and a wait on a silent server at most a tone and 0.2 s more.
BURST_LIMIT = 0.8
QUIT_LIMIT = 1.0


class Session:
    """The program, its desktop and its sound server, all in one folder."""

    def __init__(self, exe, name):
        self.root = tempfile.mkdtemp(prefix=f"zephrant-sound-{name}-")
        self.install = xsession.Install(exe, self.root, name=os.path.basename(exe))
        self.target = os.path.join(self.root, "target script.sh")
        self.launch_log = os.path.join(self.root, "launches.log")
        with open(self.target, "w") as script:
            script.write('#!/bin/sh\ndate +%s.%N >> "$(dirname "$0")/launches.log"\n')
        os.chmod(self.target, 0o755)
        self.desktop = None
        self.server = None
        self.process = None
        self.window = None

    def start(self, kind, run_once=1):
        with open(self.install.settings, "w") as ini:
            ini.write(f"[User]\nspnTime=3\nedtPath={self.target}\nRunOnce={run_once}\n"
                      "MakeNoise=1\n[Timer]\nEnabled=1\n")
        self.desktop = xsession.Desktop(self.root, tray=True, env=self.install.variables())
        self.desktop.start()
        self.server = sound_servers.SoundServer(self.root, kind, self.install.variables())
        self.server.start()
        # The program runs as the server's user, finding it by its runtime folder.
        with open(os.path.join(self.root, "zephrant.log"), "ab") as log:
            self.process = subprocess.Popen(
                [self.install.exe], cwd=self.root, stdin=subprocess.DEVNULL, stdout=log,
                stderr=subprocess.STDOUT, env=self.install.environment(self.desktop),
                start_new_session=True, **self.server.run_as)
        self.window = xsession.wait_main_window(self.desktop, self.process, visible=False)

    def remaining(self):
        return xsession.countdown(xsession.title(self.desktop, self.window))

    def await_time_up(self):
        """Waits for the time-up; returns (tick, end): the tick's time (one
        second after the title showed 1 s left) and when the title showed the
        next interval again, both CLOCK_REALTIME."""
        xsession.wait_for(lambda: self.remaining() == 1, 10, "1 s left", interval=0.005)
        tick = time.time() + 1.0
        xsession.wait_for(lambda: self.remaining() == 3, 30, "the next interval", interval=0.005)
        return tick, time.time()

    def launches(self):
        try:
            with open(self.launch_log) as log:
                return [float(line) for line in log if line.strip()]
        except FileNotFoundError:
            return []

    def wait_launch(self, count=1):
        return xsession.wait_for(lambda: len(self.launches()) >= count and self.launches(), 30,
                                 "the target's start")[count - 1]

    def quit_time(self, how):
        """Ends the program by SIGTERM or by the close box; the seconds it took."""
        began = time.monotonic()
        if how == "close box":
            xsession.tool("xdotool", "key", "--window", self.window, "alt+F4",
                          env=self.desktop.env)
        else:
            self.process.send_signal(signal.SIGTERM)
        try:
            code = self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            raise Failure(f"zephrant still running 60 s after the {how}")
        check(code == 0, f"exit status {code} after the {how}")
        return time.monotonic() - began

    def saved_enabled(self):
        with open(self.install.settings) as ini:
            match = re.search(r"^Enabled=(\d+)", ini.read(), re.M)
        return match.group(1) if match else None

    def close(self):
        if self.process and self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        for processes in (self.server, self.desktop):
            if processes:
                processes.stop()


def report(what, seconds):
    print(f"  {what}: {seconds * 1000:.0f} ms", flush=True)


def check_burst(s, tick, end, launched):
    report("tick to target", launched - tick)
    report("window frozen (tick to the next interval shown)", end - tick)
    check(launched - tick < BURST_LIMIT,
          f"the target started {launched - tick:.2f} s after the tick")
    check(end - tick < BURST_LIMIT, f"the window was frozen {end - tick:.2f} s")


def check_answers(s):
    """The window answers at once after the alarm: SIGTERM ends it and saves."""
    took = s.quit_time("SIGTERM")
    report("SIGTERM after the alarm to exit", took)
    check(took < QUIT_LIMIT, f"SIGTERM after the alarm took {took:.2f} s")
    check(s.saved_enabled() == "0", "settings.ini does not show the timer stopped by run once")


def alarm_unheard(kind):
    def case(s):
        """Nobody records: the alarm still takes its own length."""
        s.start(kind)
        tick, end = s.await_time_up()
        check_burst(s, tick, end, s.wait_launch())
        check_answers(s)
    return case


def alarm_recorded(kind):
    def case(s):
        """A recorder on the sink hears the eight tones, and the target starts after the last."""
        s.start(kind)
        s.server.add_recorded_sink()
        with sound_servers.Recorder(s.server) as recorder:
            tick, end = s.await_time_up()
            launched = s.wait_launch()
            time.sleep(0.3)
        found = sound_servers.tones(recorder.samples())
        print("  tones: " + ", ".join(f"{f:.0f} Hz {ms:.1f} ms" for _, ms, f in found))
        sound_servers.check_alarm(found)
        first = recorder.first_at + found[0][0]
        last_end = recorder.first_at + found[-1][0] + found[-1][1] / 1000
        report("burst (first tone's start to last tone's end)", last_end - first)
        report("last tone's end to the target's start", launched - last_end)
        check(last_end - first < 0.5, f"the burst took {last_end - first:.3f} s")
        # The recorder hears a tone a few milliseconds after it is played.
        check(launched > last_end - 0.03, "the target started before the last tone ended")
        check_burst(s, tick, end, launched)
        check_answers(s)
    return case


def case_pulse_stalled(s):
    """A server that stops answering costs one tone's wait; the next time-up tries again."""
    s.start("pulseaudio", run_once=0)
    xsession.wait_for(lambda: s.remaining() == 2, 10, "2 s left", interval=0.005)
    s.server.signal(signal.SIGSTOP)
    try:
        xsession.wait_for(lambda: s.remaining() == 1, 10, "1 s left", interval=0.005)
        tick = time.time() + 1.0
        launched = s.wait_launch()
        report("tick to target", launched - tick)
        check(launched - tick < BURST_LIMIT,
              f"the target started {launched - tick:.2f} s after the tick")
    finally:
        s.server.signal(signal.SIGCONT)
    # The server answers again: the next alarm is heard in full.
    s.server.add_recorded_sink()
    with sound_servers.Recorder(s.server) as recorder:
        s.wait_launch(2)
        time.sleep(0.3)
    sound_servers.check_alarm(sound_servers.tones(recorder.samples()))
    took = s.quit_time("SIGTERM")
    report("SIGTERM after the alarms to exit", took)
    check(took < QUIT_LIMIT, f"SIGTERM after the alarms took {took:.2f} s")


def case_pulse_killed(s):
    """A server killed during the alarm ends it without a wait."""
    s.start("pulseaudio")
    xsession.wait_for(lambda: s.remaining() == 1, 10, "1 s left", interval=0.005)
    tick = time.time() + 1.0
    time.sleep(max(tick + 0.08 - time.time(), 0))
    s.server.signal(signal.SIGKILL)
    xsession.wait_for(lambda: s.remaining() == 3, 30, "the next interval", interval=0.005)
    check_burst(s, tick, time.time(), s.wait_launch())
    check_answers(s)


def quit_during_tones(how):
    def case(s):
        """The program ends within half a second when asked to during the tones."""
        s.start("pulseaudio")
        if how == "close box":
            xsession.activate(s.desktop, s.window)
        xsession.wait_for(lambda: s.remaining() == 1, 10, "1 s left", interval=0.005)
        time.sleep(1.1)  # the tones have begun, and last about 0.3 s more
        took = s.quit_time(how)
        report(f"{how} during the tones to exit", took)
        check(took < QUIT_LIMIT, f"the {how} during the tones took {took:.2f} s")
        check(s.saved_enabled() is not None, "settings.ini was not saved")
    return case


CASES = {
    "sound_pulse_unheard": alarm_unheard("pulseaudio"),
    "sound_pulse_recorded": alarm_recorded("pulseaudio"),
    "sound_pipewire_unheard": alarm_unheard("pipewire"),
    "sound_pipewire_recorded": alarm_recorded("pipewire"),
    "sound_pulse_stalled": case_pulse_stalled,
    "sound_pulse_killed": case_pulse_killed,
    "sound_close_box_during_tones": quit_during_tones("close box"),
    "sound_sigterm_during_tones": quit_during_tones("SIGTERM"),
}
TOOLS = ["Xvfb", "openbox", "trayer", "xdotool", "xprop", "dbus-run-session", "pulseaudio",
         "pipewire", "pipewire-pulse", "wireplumber", "pactl", "parec"]
LOGS = ["zephrant.log", "pulseaudio.log", "pipewire.log", "wireplumber.log",
        "pipewire-pulse.log"]


def main():
    args = xsession.case_arguments(__doc__, CASES)
    problem = xsession.missing_prerequisites(args.exe, TOOLS)
    if problem:
        print(problem, file=sys.stderr)
        return 1
    results = []
    for name in args.case or CASES:
        s = Session(args.exe, name)
        try:
            results.append(xsession.run_reported(name, lambda: CASES[name](s),
                                                 lambda: xsession.print_logs(s.root, LOGS)))
        finally:
            s.close()
            if args.keep:
                print(f"kept {s.root}")
            else:
                shutil.rmtree(s.root, ignore_errors=True)
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
