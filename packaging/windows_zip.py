#!/usr/bin/env python3
"""Makes the Windows edition's portable zip from a cross build.

    packaging/windows_zip.py BUILD_FOLDER OUT_FOLDER

Installs the build into a fresh folder and zips it with the members in name
order, each with one time (SOURCE_DATE_EPOCH, else the last commit's), mode
644 or 755 and no owner, so that two builds of one commit give the same zip.
Prints the zip's path.
"""
import os
import re
import stat
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))


def project_version(build):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        found = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.+)$", cache.read(), re.M)
    if not found:
        sys.exit(f"{build} is not a configured build folder")
    return found.group(1)


def zip_time(source):
    out = subprocess.run(["bash", os.path.join(HERE, "source-date-epoch.sh"), source],
                         check=True, capture_output=True, text=True).stdout.strip()
    # A zip's times start in 1980.
    seconds = max(int(out), 315532800) if out.isdigit() else int(time.time())
    return time.gmtime(seconds)[:6]


def write_zip(root, path, when):
    members = []
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        members += [os.path.join(folder, name) for name in files]
    with zipfile.ZipFile(path, "w") as archive:
        for member in sorted(members, key=lambda m: os.path.relpath(m, root)):
            info = zipfile.ZipInfo(os.path.relpath(member, root).replace(os.sep, "/"), when)
            mode = 0o755 if os.stat(member).st_mode & stat.S_IXUSR else 0o644
            info.create_system = 3  # Unix, so that the mode below counts
            info.external_attr = (stat.S_IFREG | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(member, "rb") as data:
                archive.writestr(info, data.read(), compresslevel=9)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip())
    build, out = (os.path.abspath(a) for a in sys.argv[1:])
    name = f"zephrant-{project_version(build)}-windows-x64"
    path = os.path.join(out, name + ".zip")
    with tempfile.TemporaryDirectory(prefix="zephrant-zip.") as stage:
        # strip stamps the PE header with the time unless told one; 0 is what
        # the linker writes there, so a stripped exe stays as it was built.
        subprocess.run(["cmake", "--install", build, "--strip",
                        "--prefix", os.path.join(stage, name)],
                       check=True, stdout=subprocess.DEVNULL,
                       env=dict(os.environ, SOURCE_DATE_EPOCH="0"))
        os.makedirs(out, exist_ok=True)
        write_zip(stage, path, zip_time(os.path.dirname(HERE)))
    print(path)


if __name__ == "__main__":
    main()
