"""Private desktops for the tests, and runs of the real program on them.

Run as modules with tests/ on PYTHONPATH (CMake sets it for every test):
`python3 -m e2e.wayland_e2e --exe build/zephrant --case no_display`, or
`python3 -m desktops COMMAND` for a command on a private X desktop.

A desktop is started with "with" or start()/stop(); its env is what a
program on it needs, and every program it starts runs in a session of its
own, ended with its process group:
  openbox.OpenboxDesktop   Xvfb, openbox, trayer (XEmbed) when asked
  openbox.XServer          a bare Xvfb, for cases that need an X server alone
  xfce.XfceDesktop         openbox with xfce4-panel (StatusNotifierItem tray
                           and task list) on a private session bus
  sway.SwayDesktop         headless sway with waybar, no X server
  plasma.PlasmaDesktop     kwin_wayland with Xwayland, plasmashell, kded5
  gnome.GnomeDesktop       gnome-shell, headless, with or without AppIndicator
Each module also has the session for its desktop (OpenboxSession,
XfceSession, SwaySession, PlasmaSession, GnomeSession): a subclass of
session.Session, which is one run of the program in a folder of its own
(install, target script, settings.ini written and read, launches, the main
window read with the X tools) and whose start() starts the desktop and the
program on it.

A case script (tests/e2e/NAME.py) holds its cases, CASES (name -> case),
TOOLS (the programs it needs) and ends with
  sys.exit(cases.main(__doc__, CASES, TOOLS, SomeSession, logs=(...)))
cases.main() gives the script --exe, --case, --list and --keep, runs each
case on a new session and fails a case that leaves a process running. CMake
registers one test per case (tests/e2e/CMakeLists.txt).

Shared helpers: common (Failure, check, wait_for, tool, SCREEN, countdown),
dbus (session buses, StatusNotifierItem and DBusMenu calls), images (xwd
pixels, PNG size), install (the program copied with a private HOME), x11
(the main window on an X server), xwayland (the Xwayland of a compositor),
base (DesktopBase, the session user), processes (stopping process groups,
Leftovers: what a run left running).
"""
