"""Pixels of the desktops: an X window's image by xwd, a PNG's size."""

import struct
import subprocess

from desktops.common import check


class Image:
    """A window's pixels as xwd dumps them (ZPixmap); pixels compare as raw bytes."""

    def __init__(self, window, env):
        data = subprocess.run(["xwd", "-silent", "-id", window], stdin=subprocess.DEVNULL,
                              capture_output=True, env=env, timeout=20).stdout
        check(len(data) >= 100, f"xwd gave no image of window {window}")
        header = struct.unpack(">25I", data[:100])
        header_size, self.width, self.height = header[0], header[4], header[5]
        self.step = header[11] // 8  # bytes per pixel
        self.line = header[12]  # bytes per line
        start = header_size + header[19] * 12  # after the name and the colour map
        self.data = data[start:start + self.line * self.height]
        check(len(self.data) == self.line * self.height, "xwd's image is cut short")

    def pixel(self, x, y):
        at = y * self.line + x * self.step
        return self.data[at:at + self.step]

    def differing(self, x0, y0, x1, y1, reference):
        """How many pixels of the box [x0, x1) x [y0, y1) differ from reference."""
        return sum(self.pixel(x, y) != reference
                   for y in range(max(y0, 0), min(y1, self.height))
                   for x in range(max(x0, 0), min(x1, self.width)))


def png_size(path):
    """(width, height) of a PNG file; fails when the file is no PNG."""
    with open(path, "rb") as png:
        header = png.read(24)
    check(header[:8] == b"\x89PNG\r\n\x1a\n", f"no PNG in {path}")
    return struct.unpack(">II", header[16:24])
