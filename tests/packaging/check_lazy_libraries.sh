#!/usr/bin/env bash
# The sound library and GIO are opened at run time, on first use: neither may
# come back into the program's start through a link, directly or through
# another library.
#   check_lazy_libraries.sh PROGRAM
set -euo pipefail

program=$1
if [ ! -x "$program" ]; then
    echo "SKIPPED: $program is not built"
    exit 77
fi
command -v readelf >/dev/null || { echo "missing readelf (scripts/install-deps.sh)"; exit 1; }

lazy='lib(pulse-simple|pulse|gio-2\.0)\.so'
status=0
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || { echo "FAIL: readelf lists no NEEDED entries of $program"; exit 1; }
if grep -E "^$lazy" <<<"$needed"; then
    echo "FAIL: $program is linked against the libraries above"
    status=1
fi
if ldd "$program" | grep -E "$lazy"; then
    echo "FAIL: $program loads the libraries above at start"
    status=1
fi
[ "$status" -ne 0 ] || echo "no start-up link to libpulse-simple, libpulse or libgio"
exit "$status"
