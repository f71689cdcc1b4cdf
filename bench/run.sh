#!/usr/bin/env bash
# Builds what the benchmarks measure and runs them: the product from the bench
# preset (Release) in build-bench/product, the floor and the measuring tools
# in build-bench/tools, and, when MinGW-w64 is there, the Windows edition in
# build-bench/win for the size of zephrant.exe. The peer timed beside them,
# alarm-clock-applet (GTK 3), is installed here when missing, for the
# benchmarks only. Arguments go to bench.py
# (e.g. --runs 20); the table is printed and kept in build-bench/results.md.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset bench >/dev/null
cmake --build --preset bench
cmake -S bench -B build-bench/tools -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench/tools

windows=()
if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    if [ ! -f build-bench/win/build.ninja ]; then
        cmake -S . -B build-bench/win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
            -DCMAKE_BUILD_TYPE=Release -DZEPHRANT_BUILD_TESTS=OFF >/dev/null
    fi
    cmake --build build-bench/win --target zephrant
    windows=(--windows-exe "$(find build-bench/win -name zephrant.exe -print -quit)")
    # The Win32 floor and the memory probe, for the Windows edition's own round.
    cmake -S bench/win32 -B build-bench/win-tools -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" >/dev/null
    cmake --build build-bench/win-tools
fi

peer=alarm-clock-applet
if ! command -v "$peer" >/dev/null; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get install -y -o DPkg::Lock::Timeout=600 --no-install-recommends "$peer" >/dev/null
fi

if [ ${#windows[@]} -gt 0 ] && command -v wine >/dev/null; then
    python3 bench/win32_bench.py --zephrant "${windows[1]}" \
        --floor build-bench/win-tools/floor.exe --floor-plain build-bench/win-tools/floor_plain.exe \
        --memprobe build-bench/win-tools/memprobe.exe --tools build-bench/tools \
        --markdown build-bench/results-win32.md
fi

python3 bench/bench.py --zephrant build-bench/product/zephrant --floor build-bench/tools/floor \
    --tools build-bench/tools \
    --peer "$(command -v "$peer")" "${windows[@]}" --markdown build-bench/results.md "$@"
