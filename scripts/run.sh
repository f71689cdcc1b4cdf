#!/usr/bin/env bash
# Starts the program from the build folder, so settings.ini lands beside it.
set -euo pipefail
exe=$1
if [ ! -x "$exe" ]; then
    echo "No program at $exe: the build did not make it." >&2
    exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "zephrant needs a graphical display (DISPLAY or WAYLAND_DISPLAY is not set)." >&2
    exit 1
fi
exec "$exe"
