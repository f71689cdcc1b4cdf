#!/usr/bin/env bash
# Makes the Windows edition's zip and checks what a Windows user
# unpacks: zephrant.exe, README.txt and LICENSE.txt in one folder, the read-me
# written for that edition, in CRLF line ends, with this version.
#   check_windows_zip.sh BUILD_FOLDER VERSION PROGRAM
set -euo pipefail

build=$1 version=$2 program=$3
if [ ! -f "$program" ]; then
    echo "SKIPPED: $program is not built"
    exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/zephrant-zip.XXXXXX")
trap 'rm -rf "$work"' EXIT

if ! python3 "$(dirname "$0")/../../packaging/windows_zip.py" "$build" "$work" >"$work/zip.log" 2>&1; then
    cat "$work/zip.log"
    echo "FAIL: packaging/windows_zip.py could not make the zip"
    exit 1
fi
zip=$work/zephrant-$version-windows-x64.zip
# Another builder's time zone and umask give the same bytes.
mkdir "$work/again"
(umask 077 && TZ=Pacific/Kiritimati python3 "$(dirname "$0")/../../packaging/windows_zip.py" \
    "$build" "$work/again" >/dev/null)
if ! cmp -s "$zip" "$work/again/$(basename "$zip")"; then
    echo "FAIL: a second zip, with another time zone and umask, differs:"
    diff <(python3 "$(dirname "$0")/archive_members.py" "$zip") \
        <(python3 "$(dirname "$0")/archive_members.py" "$work/again/$(basename "$zip")")
    exit 1
fi
exec python3 - "$zip" "$version" "$(bash "$(dirname "$0")/../../packaging/source-date-epoch.sh")" <<'PY'
import re, sys, time, zipfile

path, version, epoch = sys.argv[1], sys.argv[2], sys.argv[3]
folder = f"zephrant-{version}-windows-x64/"
failures = []
with zipfile.ZipFile(path) as archive:
    names = archive.namelist()
    want = sorted(folder + n for n in ("zephrant.exe", "README.txt", "LICENSE.txt"))
    if names != want:
        failures.append(f"the zip holds {names}, not {want} in this order")
    # What another machine would otherwise write differently: the time (in
    # UTC), the mode, the owner in an extra field.
    # A zip keeps times in steps of two seconds.
    when = time.gmtime(int(epoch) // 2 * 2)[:6] if epoch else None
    for info in archive.infolist():
        mode = info.external_attr >> 16
        expected = 0o100755 if info.filename.endswith(".exe") else 0o100644
        if (when and info.date_time != when) or mode != expected or info.extra:
            failures.append(f"{info.filename}: time {info.date_time}, mode {mode:o}, "
                            f"extra {info.extra!r}; expected {when}, {expected:o}, none")
    readme = archive.read(folder + "README.txt") if folder + "README.txt" in names else b""
    licence = archive.read(folder + "LICENSE.txt") if folder + "LICENSE.txt" in names else b""

for name, data in (("README.txt", readme), ("LICENSE.txt", licence)):
    if not data.endswith(b"\r\n") or data.count(b"\n") != data.count(b"\r\n"):
        failures.append(f"{name} has line ends other than CRLF")
text = readme.decode("ascii", "replace")
lines = text.split("\r\n")
if not lines[0].startswith(f"Zephrant {version} "):
    failures.append(f"README.txt starts with {lines[0]!r}, not the version")
# What a Windows user needs to know; nothing of the Linux build.
for needed in ("zephrant.exe", "settings.ini beside zephrant.exe",
               r"HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run",
               r"reg delete HKCU\Software\Microsoft\Windows\CurrentVersion\Run /v zephrant /f",
               "Closing the window quits"):
    if needed not in " ".join(text.split()):
        failures.append(f"README.txt does not say {needed!r}")
for foreign in (r"\bmake (run|test|build|package)\b", r"\bapt(-get)?\b", "Debian", "Linux",
                r"\.md\b", "@"):
    if re.search(foreign, text):
        failures.append(f"README.txt matches {foreign!r}")
long = [line for line in lines if len(line) > 79]
if long:
    failures.append(f"README.txt has lines over 79 characters: {long}")

for failure in failures:
    print("FAIL:", failure)
if failures:
    sys.exit(1)
print("the Windows zip holds zephrant.exe, README.txt and LICENSE.txt as intended")
PY
