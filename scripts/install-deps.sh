#!/usr/bin/env bash
# Installs whatever packages are missing on Debian 12.
#
#   scripts/install-deps.sh run    what building and running the program needs
#   scripts/install-deps.sh test   that and everything the tests use (default)
#
# Idempotent: does nothing (and needs no root) when everything is present.
set -euo pipefail

# Building and running the Linux edition.
run_packages=(
    cmake ninja-build g++ pkg-config make
    qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins
    libpulse-dev libglib2.0-dev libxcb1-dev libxcb-xfixes0-dev libx11-dev
)

# Only the tests, fuzzers, benchmarks and packaging checks use these.
test_packages=(
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # the Windows edition: the cross compiler, and Wine to run its tests
    mingw-w64 g++-mingw-w64-x86-64-posix wine wine64
    # sanitizer and fuzzing builds (libFuzzer ships in clang's runtime package)
    clang libclang-rt-14-dev
    # the hostile-input checks watch the program's system calls
    strace
    # tests
    xvfb xauth openbox xdotool x11-utils trayer desktop-file-utils python3
    # dbus-launch: what a D-Bus client runs to autolaunch a bus when there is
    # none, as on most desktops; the no-bus test needs it to see one started
    dbus-x11
    # tests on the desktops people use: a StatusNotifierItem panel with a task
    # list on X11 (xwd reads its pixels), and Wayland with no X server: sway,
    # waybar's tray, grim; qt6-wayland lets the program itself run there
    xfce4-panel dbus x11-apps sway waybar grim qt6-wayland
    # KDE Plasma: KWin on Wayland with Xwayland; plasmashell (with kded5 and
    # the activity manager) and the panel's layout and task manager; Qt 5's
    # Wayland plugin for them; spectacle takes screenshots; wmctrl asks a
    # window manager to maximize
    kwin-wayland plasma-workspace plasma-desktop plasma-integration qtwayland5
    kde-spectacle wmctrl
    # GNOME Shell headless, stock and with the AppIndicator extension as its
    # tray (about 120 packages, 103 MB, 1.5 minutes here); Xwayland for both
    gnome-shell gnome-shell-extension-appindicator xwayland
    # the alarm through the sound servers desktops run: PulseAudio with its
    # stock configuration, PipeWire with its PulseAudio service and
    # WirePlumber; pactl and parec drive and record them
    pulseaudio pipewire pipewire-pulse wireplumber pulseaudio-utils
    # X11 desktops with panels of their own. MATE: marco, mate-panel (its
    # notification area hosts StatusNotifierItems) and the MATE settings
    # daemon's schemas, which a MATE session looks up; LXQt: lxqt-panel on
    # openbox; Cinnamon (it runs in software rendering on Xvfb's GLX) with
    # xapp-sn-watcher, which brings StatusNotifierItems to its status applet;
    # Budgie: budgie-core (budgie-wm, budgie-panel) and the introspection data
    # its applets load; Plasma on X11: kwin-x11 beside the Plasma packages above
    # (about 180 packages for the five, 75 MB to fetch, 17 s to install here, on
    # top of the sets above)
    mate-panel marco mate-settings-daemon-common lxqt-panel cinnamon xapp-sn-watcher
    budgie-core gir1.2-peas-1.0 gir1.2-budgie-1.0 gir1.2-budgieraven-1.0 kwin-x11
    # packages: the Debian package's library dependencies, the metainfo check,
    # Debian's package checker (with man-db, which it reads the manual page with)
    dpkg-dev file appstream lintian man-db
)

case "${1:-test}" in
run) packages=("${run_packages[@]}") ;;
test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
*)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -q)
if ! "${apt[@]}" install --no-install-recommends "${missing[@]}"; then
    "${apt[@]}" update
    "${apt[@]}" install --no-install-recommends "${missing[@]}"
fi
