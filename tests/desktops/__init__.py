"""Private desktops for the tests, and runs of the real program on them.

Everything runs as a module with tests/ on PYTHONPATH (CMake sets it for
every test), e.g. from the source tree:
  PYTHONPATH=tests python3 -m e2e.wayland_e2e --exe build/zephrant --case no_display
  PYTHONPATH=tests python3 -m desktops COMMAND   (COMMAND on a private X desktop)

A desktop is started with "with" or start()/stop(); its env is what a
program on it needs, and each program it starts runs in a session of its
own and is ended with its process group:
  openbox.OpenboxDesktop   Xvfb, openbox, trayer (XEmbed) when asked
  openbox.XServer          a bare Xvfb, for a case that needs an X server alone
  xfce.XfceDesktop         openbox with xfce4-panel (StatusNotifierItem tray
                           and task list) on a private session bus
  sway.SwayDesktop         headless sway with waybar, no X server
  plasma.PlasmaDesktop     kwin_wayland with Xwayland, plasmashell, kded5
  gnome.GnomeDesktop       gnome-shell, headless, with or without AppIndicator
  mate.MateDesktop, lxqt.LxqtDesktop, cinnamon.CinnamonDesktop,
  budgie.BudgieDesktop, plasma_x11.PlasmaX11Desktop
                           X11 desktops with panels of their own, on the
                           shared base panels.PanelDesktop
Each of these modules also has the session for its desktop (OpenboxSession,
XfceSession, SwaySession, PlasmaSession, GnomeSession, MateSession, ...).
session.Session, their base, is one run of the program in a folder of its
own: the install, a target script that logs its launches, settings.ini
written and read back, the main window read with the X tools; a subclass's
start() starts the desktop and the program on it.

A case script, tests/e2e/NAME.py, holds its cases (functions of the session,
and of the screenshot folder with shots=True), CASES (name -> case) and TOOLS
(the programs it needs), and ends with
  if __name__ == "__main__":
      sys.exit(cases.main(__doc__, CASES, TOOLS, SomeSession, logs=("zephrant.log",)))
cases.main() gives it --exe, --case, --list and --keep, runs each case on a
new session (a function of (exe, case name) may choose the session class),
and fails a case that leaves a process running. `zephrant_e2e_cases(NAME)`
in tests/e2e/CMakeLists.txt registers one test, e2e.CASE, per case.

A new desktop is a module here: a DesktopBase subclass whose start() runs
its programs through self._spawn() (as_session_user=True for one that must
not run as root) and fills self.env, and a Session subclass whose start()
starts that desktop, calls self.launch() and waits for the window.

Shared helpers: common (Failure, check, wait_for, tool, SCREEN, countdown),
dbus (session buses, StatusNotifierItem and DBusMenu calls), images (xwd
pixels, PNG size), install (the program copied with a private HOME), x11
(the main window on an X server), xwayland (the Xwayland of a compositor),
base (DesktopBase, the session user), processes (stopping process groups;
Leftovers, what a run left running), sound (PulseAudio and PipeWire run as
the session user, a recorder on their sink, the tones in a recording, and
SoundSession, the program with make noise on beside a server of its own).
"""
