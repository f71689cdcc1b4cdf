#!/usr/bin/env bash
# Makes the Windows edition's zip with CPack and checks what a Windows user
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

if ! cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$work" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack could not make the zip"
    exit 1
fi
exec python3 - "$work/zephrant-$version-windows-x64.zip" "$version" <<'PY'
import re, sys, zipfile

path, version = sys.argv[1], sys.argv[2]
folder = f"zephrant-{version}-windows-x64/"
failures = []
with zipfile.ZipFile(path) as archive:
    names = sorted(n for n in archive.namelist() if not n.endswith("/"))
    want = sorted(folder + n for n in ("zephrant.exe", "README.txt", "LICENSE.txt"))
    if names != want:
        failures.append(f"the zip holds {names}, not {want}")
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
