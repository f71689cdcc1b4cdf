#!/usr/bin/env bash
# Builds the program and both packages a second time, from scratch, in folders
# of other names beside the first builds, and compares them byte for byte with
# those of the first builds: build/zephrant, the .deb, zephrant.exe and the
# Windows zip. Names each file that differs and shows how the first one does
# (with diffoscope where installed).
#
#   check_reproducible.sh BUILD_FOLDER [WINDOWS_BUILD_FOLDER]
# The first builds must hold a built program; the second ones build only what
# the packages need, without a compiler cache, and are removed when all match.
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$PWD

build=$(realpath -m "$1")
win=${2:+$(realpath -m "$2")}
if [ ! -x "$build/zephrant" ]; then
    echo "reproducibility: SKIPPED, $build holds no built program"
    exit 0
fi
# ccache with a base_dir rewrites the paths it hands the compiler, so a first
# build made through it need not match one made without.
for folder in "$build" $win; do
    if [ -f "$folder/CMakeCache.txt" ] && grep -q '^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=.' "$folder/CMakeCache.txt"; then
        echo "reproducibility: SKIPPED, $folder builds through a compiler launcher; configure it without one"
        exit 0
    fi
done
work=$(mktemp -d "${TMPDIR:-/tmp}/zephrant-repro.XXXXXX")
trap 'rm -rf "$work"' EXIT
start=$SECONDS

# A cache hit would hand back the first build's objects and hide a difference.
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
no_launcher=(-DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER=)
# Outside a git checkout nothing gives the packages a time: give both the same.
if [ -z "$(bash packaging/source-date-epoch.sh)" ]; then
    SOURCE_DATE_EPOCH=$(date +%s)
    export SOURCE_DATE_EPOCH
fi

cache_value() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }
# The settings of the first build that reach its files.
same_settings() {
    local name
    for name in CMAKE_BUILD_TYPE ZEPHRANT_HOME_PAGE ZEPHRANT_PACKAGE_MAINTAINER; do
        if grep -q "^$name:" "$1/CMakeCache.txt"; then
            echo "-D$name=$(cache_value "$1" "$name")"
        fi
    done
}
run() {
    "$@" >>"$work/log" 2>&1 || {
        cat "$work/log"
        echo "reproducibility: FAIL, could not run $*"
        exit 1
    }
}

# Pairs of files: the first build's and the second's.
firsts=() seconds=()
compare() { firsts+=("$1") seconds+=("$2"); }

again=$build-again
rm -rf "$again"
mapfile -t settings < <(same_settings "$build")
run cmake -S . -B "$again" -G Ninja "${settings[@]}" "${no_launcher[@]}" -DZEPHRANT_BUILD_TESTS=OFF
run cmake --build "$again" --target zephrant zephrant_install_files
run cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/first"
run cpack --config "$again/CPackConfig.cmake" -G DEB -B "$work/second"
deb=$(basename "$(ls "$work"/first/*.deb)")
compare "$build/zephrant" "$again/zephrant"
compare "$work/first/$deb" "$work/second/$deb"

if [ -n "$win" ] && [ -f "$win/ui/win32/zephrant.exe" ]; then
    win_again=$win-again
    rm -rf "$win_again"
    mapfile -t settings < <(same_settings "$win")
    run cmake -S . -B "$win_again" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
        "${settings[@]}" "${no_launcher[@]}" -DZEPHRANT_BUILD_UI=OFF -DZEPHRANT_BUILD_TESTS=OFF
    run cmake --build "$win_again" --target zephrant
    run python3 packaging/windows_zip.py "$win" "$work/first"
    run python3 packaging/windows_zip.py "$win_again" "$work/second"
    zip=$(basename "$(ls "$work"/first/*.zip)")
    compare "$win/ui/win32/zephrant.exe" "$win_again/ui/win32/zephrant.exe"
    compare "$work/first/$zip" "$work/second/$zip"
else
    echo "reproducibility: the Windows edition is not built here; comparing the Linux files only"
fi

# Where the first difference lies: diffoscope's full account, or the archive's
# members that differ, or the first differing bytes.
explain() {
    if command -v diffoscope >/dev/null; then
        diffoscope --no-progress --max-text-report-size 20000 "$1" "$2" || true
        return
    fi
    case $1 in
    *.deb | *.zip)
        echo "members that differ (name mode owner time digest):"
        diff <(python3 "$source_dir/tests/packaging/archive_members.py" "$1") \
            <(python3 "$source_dir/tests/packaging/archive_members.py" "$2") | grep '^[<>]' || true
        ;;
    *)
        { cmp -l "$1" "$2" || true; } | head -n 3 | sed 's/^/offset, bytes (octal): /'
        # A folder's path or a time usually shows among the text.
        echo "text found in one of them only:"
        diff <(strings -a -n 8 "$1" | sort -u) <(strings -a -n 8 "$2" | sort -u) |
            grep '^[<>]' | head -n 20 || true
        ;;
    esac
}

differing=0
for i in "${!firsts[@]}"; do
    first=${firsts[i]} second=${seconds[i]}
    if cmp -s "$first" "$second"; then
        echo "identical: $(basename "$first")  $(sha256sum <"$first" | cut -d' ' -f1)"
        continue
    fi
    echo "DIFFERS: $first and $second"
    [ "$differing" -gt 0 ] || explain "$first" "$second"
    differing=$((differing + 1))
done
echo "reproducibility: second build and comparison took $((SECONDS - start)) s"
if [ "$differing" -gt 0 ]; then
    echo "reproducibility: FAIL, $differing file(s) differ; the second builds stay in $again${win_again:+ and $win_again}"
    exit 1
fi
rm -rf "$again" ${win_again:+"$win_again"}
echo "reproducibility: the program and the packages of both builds are identical"
