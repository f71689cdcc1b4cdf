#!/usr/bin/env bash
# Runs one libFuzzer target for a bounded time.
#   run_fuzzer.sh FUZZER SEEDS WORK [SECONDS]
# New inputs go to WORK (kept between runs, never into the committed SEEDS).
# FUZZ_SECONDS in the environment overrides SECONDS. A failing input is kept
# in WORK/crashes and printed in hex, so it can be added to the seeds.
set -euo pipefail

fuzzer=$1 seeds=$2 work=$3
seconds=${FUZZ_SECONDS:-${4:-30}}
mkdir -p "$work/corpus" "$work/crashes"

# Every write syncs its file to disk; a memory-backed scratch folder keeps
# that from dominating the run.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi

dict=()
[ -f "$seeds.dict" ] && dict=(-dict="$seeds.dict")

# The value cap is 2047 characters, so inputs must be able to exceed it.
status=0
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$work/crashes/" "${dict[@]}" \
    "$work/corpus" "$seeds" 2>"$work/log" || status=$?
tail -n 25 "$work/log"
if [ "$status" -ne 0 ]; then
    for input in "$work"/crashes/*; do
        [ -f "$input" ] || continue
        echo "failing input $input:"
        od -An -tx1 -v "$input" | head -n 40
    done
fi
exit "$status"
