#!/usr/bin/env bash
# Installs whatever build and test packages are missing on Debian 12.
# Idempotent: does nothing (and needs no root) when everything is present.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ pkg-config make
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins
    libpulse-dev libglib2.0-dev libxcb1-dev libxcb-xfixes0-dev libx11-dev
    # the Windows edition: the cross compiler, and Wine to run its tests
    mingw-w64 g++-mingw-w64-x86-64-posix wine wine64
    # sanitizer and fuzzing builds (libFuzzer ships in clang's runtime package)
    clang libclang-rt-14-dev
    # the hostile-input checks watch the program's system calls
    strace
    # tests
    xvfb xauth openbox xdotool x11-utils trayer desktop-file-utils python3
    # tests on the desktops people use: a StatusNotifierItem panel with a task
    # list on X11 (xwd reads its pixels), and Wayland with no X server: sway,
    # waybar's tray, grim; qt6-wayland lets the program itself run there
    xfce4-panel dbus x11-apps sway waybar grim qt6-wayland
    # packages: the Debian package's library dependencies, the metainfo check
    dpkg-dev file appstream
)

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
