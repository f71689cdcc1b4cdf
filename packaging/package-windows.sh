#!/usr/bin/env bash
# Makes the Windows edition's portable zip (zephrant.exe, README.txt,
# LICENSE.txt in one folder) from its cross build. Needs only cmake,
# ninja-build, python3 and g++-mingw-w64-x86-64-posix: the light way to
# zephrant.exe.
#
#   packaging/package-windows.sh [build folder]
# The build folder defaults to build-win, the one `make test` cross-builds in;
# it is configured here the same way when it does not exist yet.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath -m "${1:-build-win}")

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
    ! command -v x86_64-w64-mingw32-windres >/dev/null; then
    echo "Windows zip SKIPPED: no MinGW-w64 cross compiler (package g++-mingw-w64-x86-64-posix)"
    exit 0
fi
# Only the program is needed here; `make test` turns the tests on in the folder.
if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
        -DCMAKE_BUILD_TYPE=Release -DZEPHRANT_BUILD_UI=OFF -DZEPHRANT_BUILD_TESTS=OFF
fi
cmake --build "$build" --target zephrant

rm -f "$build"/zephrant-*-windows-x64.zip
zip=$(python3 packaging/windows_zip.py "$build" "$build")
echo "Windows zip: $zip"
cmake -E tar tf "$zip" | sed 's/^/    /'
