#!/usr/bin/env bash
# Cross-builds the Windows edition with MinGW-w64 and runs its tests under
# Wine: a virtual X display first (Wine's controls need one from the moment the
# prefix is made), the build's own Wine prefix, one wineserver kept alive for
# the whole run and stopped at the end.
#
#   scripts/test-windows.sh [build folder [ctest arguments...]]
# The build folder defaults to build-win; e.g. `scripts/test-windows.sh
# build-win -R TimerHost` runs only the timer tests.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath -m "${1:-build-win}")
shift || true

missing=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-x86-64-posix)
command -v x86_64-w64-mingw32-windres >/dev/null || missing+=(binutils-mingw-w64-x86-64)
command -v wine >/dev/null || missing+=(wine)
command -v wineserver >/dev/null || missing+=(wine64)
command -v Xvfb >/dev/null || missing+=(xvfb)
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
if [ ${#missing[@]} -gt 0 ]; then
    echo "Windows edition SKIPPED: missing ${missing[*]} (scripts/install-deps.sh installs them)"
    exit 0
fi

start=$SECONDS
# A folder that packaging/package-windows.sh made holds the program alone.
if ! grep -qx 'ZEPHRANT_BUILD_TESTS:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
        -DCMAKE_BUILD_TYPE=Release -DZEPHRANT_BUILD_UI=OFF -DZEPHRANT_BUILD_TESTS=ON
fi
cmake --build "$build"
echo "Windows edition built in $((SECONDS - start)) s"

export WINEPREFIX="$build/wine/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml='
mkdir -p "$WINEPREFIX"
display_file="$build/wine/display"

xvfb_pid=
wm_pid=
cleanup() {
    wineserver -k 2>/dev/null || true
    [ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null || true
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -f "$display_file"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb picks a free display and writes its number once it accepts clients.
rm -f "$display_file"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
[ -s "$display_file" ] || { echo "Xvfb did not report its display" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$display_file")"

# Without a window manager Wine waits two seconds on every hidden window.
if command -v openbox >/dev/null; then
    openbox --sm-disable >/dev/null 2>&1 &
    wm_pid=$!
fi

# One server for every Wine process of the run; made (or brought up to date)
# before the first test so that no test pays for it.
new_prefix=
[ -f "$WINEPREFIX/system.reg" ] || new_prefix=1
wineserver -p || true  # exit status 2: one already serves this prefix, use it
wine wineboot --init >/dev/null 2>&1
if [ -n "$new_prefix" ]; then
    # Wine 8 keeps the colours a new prefix's first start set up for as long
    # as that server runs: a colour scheme written to the registry takes
    # effect only from the next start. Start once more, as a later run would.
    wineserver -k || true
    wineserver -w
    wineserver -p
    wine wineboot --init >/dev/null 2>&1
fi
echo "Wine prefix ready after $((SECONDS - start)) s"

cd "$build"
ctest --output-on-failure --timeout 300 -j2 "$@"
