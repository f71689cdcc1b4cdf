#!/usr/bin/env bash
# Installs the Debian package on this machine and uses the program as a user
# would, then removes the package again. Needs root; not part of `make test`,
# since it changes the system.
#
#   tests/packaging/check_installed_deb.sh build/zephrant_*.deb
#
# Checks: apt-get installs the package with its dependencies; the launcher is in
# /usr/share/applications and starts the program (gio launch); as a normal user
# on a private X display with openbox the window's title counts down; a changed
# interval is kept in ~/.config/zephrant/settings.ini across a restart, and
# nothing is written beside /usr/bin/zephrant; "Auto run" registers
# /usr/bin/zephrant; root's settings also go to its config folder.
set -euo pipefail

deb=$(realpath "$1")
id=io.github.zephrant.Zephrant
user=zephrant-check
[ "$(id -u)" -eq 0 ] || { echo "run as root"; exit 1; }
if dpkg-query -W -f='${db:Status-Status}' zephrant 2>/dev/null | grep -q installed; then
    echo "zephrant is installed already; remove it first"
    exit 1
fi

work=$(mktemp -d /tmp/zephrant-deb-check.XXXXXX)
chmod 755 "$work"
xvfb_pid=
made_user=
cleanup() {
    pkill -u "$user" -x zephrant 2>/dev/null || true
    pkill -u "$user" -x openbox 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    if dpkg-query -W -f='${db:Status-Status}' zephrant 2>/dev/null | grep -q installed; then
        apt-get -o DPkg::Lock::Timeout=600 remove -y -q zephrant >/dev/null || true
    fi
    [ -n "$made_user" ] && userdel -r "$user" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

step() { echo "== $*"; }
fail() {
    echo "FAIL: $*"
    exit 1
}

step "apt-get install $(basename "$deb")"
apt-get -o DPkg::Lock::Timeout=600 install -y -q "$deb" | tail -n 3
dpkg-query -W -f='${Package} ${Version} ${db:Status-Status}\n' zephrant

step "the launcher and the icons"
launcher=/usr/share/applications/$id.desktop
[ -f "$launcher" ] || fail "no $launcher"
desktop-file-validate "$launcher" || fail "invalid launcher"
ls /usr/share/icons/hicolor/*/apps/zephrant.* | sed 's/^/   /'
appstreamcli validate --no-net "/usr/share/metainfo/$id.metainfo.xml" >/dev/null ||
    fail "invalid metainfo"

step "a normal user with a private X display"
if ! id "$user" >/dev/null 2>&1; then
    useradd -m "$user"
    made_user=1
fi
home=$(getent passwd "$user" | cut -d: -f6)
# The session's runtime folder, as a login would make it.
runtime=$work/runtime
install -d -m 700 -o "$user" -g "$(id -g "$user")" "$runtime"
rm -rf "$home/.config"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(head -n1 "$work/display")"
as_user() {
    runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" \
        XDG_RUNTIME_DIR="$runtime" PATH=/usr/local/bin:/usr/bin:/bin DISPLAY="$display" \
        LANG=C.UTF-8 "$@"
}
as_user openbox --sm-disable >/dev/null 2>&1 &
for _ in $(seq 100); do
    DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
        break
    sleep 0.1
done
sleep 0.5
xdo() { DISPLAY=$display xdotool "$@"; }

# The program's window, once it shows.
find_window() {
    local pid
    for _ in $(seq 150); do
        pid=$(pgrep -u "$user" -x zephrant | head -n1 || true)
        if [ -n "$pid" ]; then
            window=$(xdo search --all --onlyvisible --pid "$pid" --name 'Countdown in' 2>/dev/null |
                head -n1 || true)
            [ -n "$window" ] && { program_pid=$pid; return; }
        fi
        sleep 0.1
    done
    fail "no window of zephrant for $user"
}
title() { xdo getwindowname "$window"; }
stop_program() {
    kill -TERM "$program_pid"
    for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || return 0; sleep 0.1; done
    fail "zephrant did not end on SIGTERM"
}

step "start through the launcher (gio launch), as $user"
as_user gio launch "$launcher"
find_window
echo "   running as pid $program_pid: $(readlink /proc/"$program_pid"/exe)"
first=$(title)
sleep 2.2
second=$(title)
echo "   title: $first"
echo "   title: $second"
[ "$first" != "$second" ] || fail "the title does not count down"

step "change the interval to 4321 in the window, press Auto run, end with SIGTERM"
xdo windowactivate --sync "$window"
xdo mousemove --window "$window" 135 22 click 1
xdo key --clearmodifiers ctrl+a
xdo type --delay 30 4321
xdo mousemove --window "$window" 354 11 click 1 # Auto run
sleep 0.5
stop_program
settings=$home/.config/zephrant/settings.ini
[ -f "$settings" ] || fail "no $settings"
ls -l "$settings" | sed 's/^/   /'
grep -qx 'spnTime=4321' "$settings" || fail "spnTime=4321 not saved: $(cat "$settings")"
[ ! -e /usr/bin/settings.ini ] || fail "settings.ini written to /usr/bin"
autostart=$home/.config/autostart/zephrant.desktop
[ -f "$autostart" ] || fail "no autostart entry"
grep -x 'Exec="/usr/bin/zephrant"' "$autostart" || fail "autostart Exec: $(grep Exec "$autostart")"

step "restart: the saved interval comes back"
as_user /usr/bin/zephrant >/dev/null 2>&1 &
find_window
echo "   title: $(title)"
[[ "$(title)" == *"0d:1h:12m:"* ]] || fail "the countdown did not start from 4321 s"
stop_program
grep -qx 'spnTime=4321' "$settings" || fail "spnTime lost on the second run"

step "root: settings go to root's config folder, not to /usr/bin"
roothome=$work/root-home
mkdir -p "$roothome"
env -i HOME="$roothome" PATH=/usr/bin:/bin DISPLAY="$display" /usr/bin/zephrant >/dev/null 2>&1 &
root_pid=$!
sleep 2
kill -TERM "$root_pid"
wait "$root_pid" || true
[ -f "$roothome/.config/zephrant/settings.ini" ] || fail "no settings for root"
[ ! -e /usr/bin/settings.ini ] || fail "root's settings.ini went to /usr/bin"
echo "   $roothome/.config/zephrant/settings.ini"

step "apt-get remove"
pkill -u "$user" -x openbox 2>/dev/null || true
apt-get -o DPkg::Lock::Timeout=600 remove -y -q zephrant | tail -n 1
[ ! -e /usr/bin/zephrant ] && [ ! -e "$launcher" ] || fail "files left after remove"
echo "installed-package checks passed"
