#!/usr/bin/env bash
# Checks what `cmake --install` and the Debian package put on a system.
#   check_packaging.sh BUILD_FOLDER APP_ID VERSION HOME_PAGE
set -euo pipefail

build=$1 id=$2 version=$3 home=$4
here=$(dirname "$0")

# A build that compiled the test programs only (the sanitizer preset) has
# nothing to install.
if [ ! -x "$build/zephrant" ] || [ ! -f "$build/packaging/icons/16x16/apps/zephrant.png" ]; then
    echo "SKIPPED: $build holds no built program and icons to install"
    exit 77
fi
for tool in desktop-file-validate appstreamcli dpkg-deb dpkg-shlibdeps file readelf lintian man; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh)"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zephrant-packaging.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

sizes=(16 22 24 32 48 64 128 256)
expected=(
    bin/zephrant
    "share/applications/$id.desktop"
    "share/metainfo/$id.metainfo.xml"
    share/icons/hicolor/scalable/apps/zephrant.svg
    share/doc/zephrant/README.md
    share/doc/zephrant/changelog.gz
    share/doc/zephrant/copyright
    share/man/man1/zephrant.1.gz
)
for size in "${sizes[@]}"; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/zephrant.png")
done
expected_list() { printf "$1%s\n" "${expected[@]}" | sort; }

# Files and links under a root, relative to it.
files_under() { (cd "$1" && find . ! -type d | sed 's|^\./||' | sort); }

# PNG width and height from the IHDR chunk.
png_size() { python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$1"; }

# --- cmake --install into DESTDIR, with the prefix a package uses ------------
root=$work/root
env -u DESTDIR DESTDIR="$root" cmake --install "$build" --prefix /usr >"$work/install.log"
if ! diff -u <(expected_list usr/) <(files_under "$root") >"$work/diff"; then
    fail "installed files differ from the expected set:"
    cat "$work/diff"
fi
usr=$root/usr
[ -x "$usr/bin/zephrant" ] || fail "bin/zephrant is not executable"

desktop=$usr/share/applications/$id.desktop
metainfo=$usr/share/metainfo/$id.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the launcher"
appstreamcli validate --no-net --explain "$metainfo" || fail "appstreamcli rejects the metainfo"
for line in Type=Application Name=Zephrant Exec=zephrant Icon=zephrant Categories=Utility\; \
    Terminal=false; do
    grep -qx "$line" "$desktop" || fail "launcher lacks $line"
done
grep -q '^Comment=.' "$desktop" || fail "launcher has no Comment"
grep -q '^Keywords=.*;' "$desktop" || fail "launcher has no Keywords"
for text in "<id>$id</id>" \
    "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
    "<url type=\"homepage\">$home</url>" \
    "<release version=\"$version\"" \
    "<project_license>MIT</project_license>" \
    "<content_rating type=\"oars-1.1\""; do
    grep -qF "$text" "$metainfo" || fail "metainfo lacks $text"
done
for size in "${sizes[@]}"; do
    png=$usr/share/icons/hicolor/${size}x${size}/apps/zephrant.png
    [ -f "$png" ] && [ "$(png_size "$png")" = "${size}x${size}" ] ||
        fail "icon ${size}x${size} is not a ${size}x${size} PNG"
done

# The manual page reads without complaint; the changelog's newest entry is this
# version; copyright is Debian's machine-readable format with the MIT licence.
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$usr/share/man/man1/zephrant.1.gz" \
    2>&1 >/dev/null || echo "man failed")
[ -z "$man_warnings" ] || fail "the manual page: $man_warnings"
for section in NAME SYNOPSIS DESCRIPTION FILES 'EXIT STATUS'; do
    zcat "$usr/share/man/man1/zephrant.1.gz" | grep -qx "\.SH \"*$section\"*" ||
        fail "the manual page has no $section section"
done
[[ "$(zcat "$usr/share/doc/zephrant/changelog.gz" | head -n1)" == "zephrant ($version) "* ]] ||
    fail "the changelog does not start with version $version"
copyright=$usr/share/doc/zephrant/copyright
head -n1 "$copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright is not in the machine-readable format"
grep -qx 'License: MIT' "$copyright" || fail "copyright names no MIT licence"
grep -qx ' THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR' "$copyright" ||
    fail "copyright lacks the licence text"

# Another prefix, without DESTDIR, lands there.
cmake --install "$build" --prefix "$work/opt" >/dev/null
[ -x "$work/opt/bin/zephrant" ] && [ -f "$work/opt/share/metainfo/$id.metainfo.xml" ] ||
    fail "--prefix is not honoured"

# --- the Debian package -------------------------------------------------------
if ! env -u DESTDIR cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb" \
    >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack could not build the Debian package"
else
    arch=$(dpkg --print-architecture)
    deb=$work/deb/zephrant_${version}_${arch}.deb
    [ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$work/deb")"
fi
if [ -f "${deb:-}" ]; then
    contents=$(dpkg-deb -c "$deb")
    listed=$(awk '$1 !~ /^d/ {print $6}' <<<"$contents" | sed 's|^\./||' | sort)
    if ! diff -u <(expected_list usr/) <(echo "$listed") >"$work/diff"; then
        fail "the package's files differ from the expected set:"
        cat "$work/diff"
    fi
    grep -q '^-rwxr-xr-x .* \./usr/bin/zephrant$' <<<"$contents" ||
        fail "usr/bin/zephrant is not mode 755 in the package"
    for field in Package=zephrant Version="$version" Section=utils Architecture="$arch"; do
        [ "$(dpkg-deb -f "$deb" "${field%%=*}")" = "${field#*=}" ] || fail "package $field expected"
    done
    [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "package has no Maintainer"
    [ -n "$(dpkg-deb -f "$deb" Description)" ] || fail "package has no Description"
    [ "$(dpkg-deb -f "$deb" Recommends)" = qt6-wayland ] ||
        fail "package does not recommend qt6-wayland: $(dpkg-deb -f "$deb" Recommends)"
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    names=$(sed 's/ ([^)]*)//g; s/, */\n/g' <<<"$depends")
    # Linked libraries, those opened on first use (libpulse0 for the tones,
    # libglib2.0-0 for GIO) and the theme.
    for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libpulse0 \
        libglib2.0-0 libxcb1 hicolor-icon-theme; do
        grep -qxF "$package" <<<"$names" || fail "Depends lacks $package"
    done
    # Another builder's time zone and umask give the same bytes, and every
    # member carries one time: SOURCE_DATE_EPOCH, else the last commit's.
    if ! (umask 077 && TZ=Pacific/Kiritimati env -u DESTDIR \
        cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb-again" >/dev/null 2>&1); then
        fail "cpack could not build the Debian package a second time"
    elif ! cmp -s "$deb" "$work/deb-again/$(basename "$deb")"; then
        fail "a second package, with another time zone and umask, differs:"
        diff <(python3 "$here/archive_members.py" "$deb") \
            <(python3 "$here/archive_members.py" "$work/deb-again/$(basename "$deb")") || true
    fi
    epoch=$(bash "$here/../../packaging/source-date-epoch.sh")
    times=$(python3 "$here/archive_members.py" "$deb" | awk '{print $1 ~ /:/ ? $5 : $4}' |
        sort -u | paste -sd' ')
    if [ -n "$epoch" ] && [ "$times" != "$epoch" ]; then
        fail "package members carry the times $times, not $epoch"
    fi

    # The stripped program still carries its version block.
    dpkg-deb -x "$deb" "$work/unpacked"
    [[ "$(readelf -S "$work/unpacked/usr/bin/zephrant")" == *".zephrant_version"* ]] ||
        fail "the packaged program lost its version block"
    [[ "$(file "$work/unpacked/usr/bin/zephrant")" == *", stripped"* ]] ||
        fail "the packaged program is not stripped"

    # Debian's own checker: no error and no warning. An override needs its
    # reason in a comment line right above it.
    status=0
    lintian --no-cfg --display-level '>=pedantic' --fail-on error,warning "$deb" \
        >"$work/lintian" 2>&1 || status=$?
    sed 's/^/   lintian: /' "$work/lintian"
    # Status 2 is a tag of the severities given to --fail-on, anything else not 0
    # a failure of lintian itself.
    if [ "$status" -ne 0 ] && [ "$status" -ne 2 ]; then
        fail "lintian could not check the package (status $status)"
    elif [ "$status" -eq 2 ] || grep -qE '^[EW]: ' "$work/lintian"; then
        fail "lintian reports errors or warnings (above)"
    fi
    overrides=$work/unpacked/usr/share/lintian/overrides/zephrant
    if [ -f "$overrides" ]; then
        awk 'NF && !/^#/ && prev !~ /^#/ {print "override without a reason: " $0; bad=1}
             {prev=$0} END {exit bad}' "$overrides" || fail "lintian overrides lack reasons"
    fi
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "packaging checks passed"
