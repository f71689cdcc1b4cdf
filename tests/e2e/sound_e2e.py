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

Usage: python3 -m e2e.sound_e2e --exe PATH [--case NAME ...] [--keep] | --list
"""

import signal
import sys
import time

from desktops import cases
from desktops.common import check, wait_for
from desktops.sound import Recorder, SoundSession, check_alarm, tones

# Bounds with room for a busy machine; the alarm itself takes about 0.4 s
# and a wait on a silent server at most a tone and 0.2 s more.
BURST_LIMIT = 0.8
QUIT_LIMIT = 1.0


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
        with Recorder(s.server) as recorder:
            tick, end = s.await_time_up()
            launched = s.wait_launch()
            time.sleep(0.3)
        found = tones(recorder.samples())
        print("  tones: " + ", ".join(f"{f:.0f} Hz {ms:.1f} ms" for _, ms, f in found))
        check_alarm(found)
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
    wait_for(lambda: s.remaining() == 2, 10, "2 s left", interval=0.005)
    s.server.signal(signal.SIGSTOP)
    try:
        wait_for(lambda: s.remaining() == 1, 10, "1 s left", interval=0.005)
        tick = time.time() + 1.0
        launched = s.wait_launch()
        report("tick to target", launched - tick)
        check(launched - tick < BURST_LIMIT,
              f"the target started {launched - tick:.2f} s after the tick")
    finally:
        s.server.signal(signal.SIGCONT)
    # The server answers again: the next alarm is heard in full.
    s.server.add_recorded_sink()
    with Recorder(s.server) as recorder:
        s.wait_launch(2)
        time.sleep(0.3)
    check_alarm(tones(recorder.samples()))
    took = s.quit_time("SIGTERM")
    report("SIGTERM after the alarms to exit", took)
    check(took < QUIT_LIMIT, f"SIGTERM after the alarms took {took:.2f} s")


def case_pulse_killed(s):
    """A server killed during the alarm ends it without a wait."""
    s.start("pulseaudio")
    wait_for(lambda: s.remaining() == 1, 10, "1 s left", interval=0.005)
    tick = time.time() + 1.0
    time.sleep(max(tick + 0.08 - time.time(), 0))
    s.server.signal(signal.SIGKILL)
    wait_for(lambda: s.remaining() == 3, 30, "the next interval", interval=0.005)
    check_burst(s, tick, time.time(), s.wait_launch())
    check_answers(s)


def quit_during_tones(how):
    def case(s):
        """The program ends within half a second when asked to during the tones."""
        s.start("pulseaudio")
        if how == "close box":
            s.activate()
        wait_for(lambda: s.remaining() == 1, 10, "1 s left", interval=0.005)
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

if __name__ == "__main__":
    sys.exit(cases.main(__doc__, CASES, TOOLS, SoundSession, logs=LOGS))
