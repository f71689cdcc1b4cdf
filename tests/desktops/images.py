"""Pixels of the desktops: an X window's image by xwd, a PNG's size."""

import struct
import subprocess
import zlib

from desktops.common import check


class Image:
    """A window's pixels as xwd dumps them (ZPixmap); pixels compare as raw bytes."""

    def __init__(self, window, env):
        """window is a window id, or "root" for the whole screen."""
        which = ["-root"] if window == "root" else ["-id", window]
        data = subprocess.run(["xwd", "-silent", *which], stdin=subprocess.DEVNULL,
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

    def write_png(self, path):
        """Saves the image as an RGB PNG (from Xvfb's true-colour pixels, blue first)."""
        step = self.step
        check(step in (3, 4), f"{step * 8}-bit pixels: only true colour is saved")
        rows = bytearray()
        for y in range(self.height):
            row = self.data[y * self.line:y * self.line + self.width * step]
            rgb = bytearray(self.width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = row[2::step], row[1::step], row[0::step]
            rows += b"\0" + rgb

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body +
                    struct.pack(">I", zlib.crc32(kind + body)))
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as png:
            png.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                      chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))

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
