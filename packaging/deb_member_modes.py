#!/usr/bin/env python3
"""Gives the members of a .deb's ar archive mode 644 in place.

    packaging/deb_member_modes.py FILE.deb

cpack writes debian-binary, control.tar.* and data.tar.* to disk and takes
their modes from there, so the builder's umask would reach the package.
"""
import sys

MAGIC = b"!<arch>\n"
HEADER = 60
MODE = slice(40, 48)


def main():
    path = sys.argv[1]
    with open(path, "rb") as f:
        data = bytearray(f.read())
    if not data.startswith(MAGIC):
        sys.exit(f"{path} is not an ar archive")
    at = len(MAGIC)
    while at + HEADER <= len(data):
        start = at + MODE.start
        data[start:start + 8] = b"100644  "
        size = int(data[at + 48:at + 58])
        at += HEADER + size + size % 2
    with open(path, "r+b") as f:
        f.write(data)


if __name__ == "__main__":
    main()
