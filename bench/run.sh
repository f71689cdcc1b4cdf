#!/usr/bin/env bash
# Builds what the benchmarks measure and runs them: the product from the bench
# preset (Release) in build-bench/product, the floor and the measuring tools
# in build-bench/tools, and, when MinGW-w64 is there, the Windows edition in
# build-bench/win for the size of zephrant.exe. The peer timed beside them,
# alarm-clock-applet (GTK 3), is installed here when missing, for the
# benchmarks only. Then the peak memory on Wayland and the core's save
# benchmark and the tasks running targets cost, unless the arguments ask for
# --only-time-ups. Arguments go to
# bench.py (e.g. --runs 20). Each measure's figures are recorded in
# build-bench/results.json, and bench/report.py writes them into BENCHMARKS.md.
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

results=build-bench/results.json
# bench.py drives the desktops of the tests' harness (tests/desktops).
export PYTHONPATH=tests PYTHONDONTWRITEBYTECODE=1

# The Windows edition against its Win32 floor, under Wine.
if [ ${#windows[@]} -gt 0 ] && command -v wine >/dev/null \
    && [[ " $* " != *" --only-time-ups "* ]]; then
    python3 bench/win32_bench.py --zephrant "${windows[1]}" \
        --floor build-bench/win-tools/floor.exe --floor-plain build-bench/win-tools/floor_plain.exe \
        --memprobe build-bench/win-tools/memprobe.exe --tools build-bench/tools \
        --results "$results"
fi

python3 bench/bench.py --zephrant build-bench/product/zephrant --floor build-bench/tools/floor \
    --tools build-bench/tools \
    --peer "$(command -v "$peer")" "${windows[@]}" --results "$results" "$@"

record=()
if [[ " $* " != *" --only-time-ups "* ]]; then
    python3 bench/bench.py --wayland --zephrant build-bench/product/zephrant --runs 10 \
        --results "$results"
    cmake -S . -B build-bench/core -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DZEPHRANT_BUILD_UI=OFF -DZEPHRANT_BUILD_BENCH=ON >/dev/null
    cmake --build build-bench/core --target settings_save_bench launch_tasks_bench
    build-bench/core/bench/core/settings_save_bench --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true \
        --benchmark_out=build-bench/save.json --benchmark_out_format=json
    # As root, its part under a process limit runs as the user nobody.
    build-bench/core/bench/core/launch_tasks_bench --json build-bench/running_targets.json
    record=(--record save=build-bench/save.json
            --record running_targets=build-bench/running_targets.json)
fi
python3 bench/report.py "$results" "${record[@]}" --write BENCHMARKS.md
