#!/usr/bin/env bash
# Prints the time that the packages give their files: SOURCE_DATE_EPOCH when
# the builder sets it, else the last commit's time, so that two builds of one
# commit agree. Prints nothing outside a git checkout with the variable unset.
#   packaging/source-date-epoch.sh [source folder]
set -euo pipefail

if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    echo "$SOURCE_DATE_EPOCH"
    exit 0
fi
source=${1:-$(dirname "$0")/..}
# A clone that another user owns is still this project's history.
git -c safe.directory='*' -C "$source" log -1 --format=%ct 2>/dev/null || true
