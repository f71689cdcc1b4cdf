#!/usr/bin/env python3
"""Draws the program's icon (a stopwatch) and writes zephrant.ico.

Run by hand when the picture changes; the build uses the committed file.
Each size is drawn from geometry with 4x4 supersampling and stored as a
32-bit DIB with its alpha channel; the 256-pixel one as PNG, as icons of
that size usually are, which keeps the file small.
"""
import math
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 256)
SAMPLES = 4


def coverage(x, y, size):
    """RGBA (0..1) of the point (x, y) in a picture of size units."""
    s = size
    cx, cy = s * 0.5, s * 0.55
    r = s * 0.40
    d = math.hypot(x - cx, y - cy)
    # crown on top of the case
    if abs(x - cx) < s * 0.09 and s * 0.04 < y < s * 0.16:
        return (0.13, 0.33, 0.62, 1.0)
    if d <= r:
        rim = s * 0.07
        if d > r - rim:
            return (0.13, 0.33, 0.62, 1.0)  # case
        # face with one hand pointing up and one to the right
        width = max(s * 0.045, 0.9)
        if abs(x - cx) < width and cy - r * 0.70 < y <= cy:
            return (0.85, 0.18, 0.12, 1.0)
        if abs(y - cy) < width and cx <= x < cx + r * 0.50:
            return (0.15, 0.15, 0.15, 1.0)
        return (0.97, 0.97, 0.95, 1.0)
    return (0.0, 0.0, 0.0, 0.0)


def render(size):
    pixels = []
    for row in range(size):
        for col in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    r, g, b, a = coverage(col + (sx + 0.5) / SAMPLES,
                                          row + (sy + 0.5) / SAMPLES, size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha > 0:
                rgb = [c / acc[3] for c in acc[:3]]
            else:
                rgb = [0.0, 0.0, 0.0]
            pixels.append(tuple(round(v * 255) for v in (*rgb, alpha)))
    return pixels


def dib(size, pixels):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for row in reversed(range(size)):  # bottom-up
        line = b"".join(struct.pack("BBBB", b, g, r, a)
                        for r, g, b, a in pixels[row * size:(row + 1) * size])
        rows.append(line)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytes(mask_stride * size)  # alpha decides; the mask stays clear
    return header + b"".join(rows) + mask


def png(size, pixels):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + b"".join(struct.pack("BBBB", *p)
                                    for p in pixels[row * size:(row + 1) * size])
                   for row in range(size))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(out):
    images = [(size, (png if size >= 256 else dib)(size, render(size))) for size in SIZES]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in images:
        dim = size if size < 256 else 0
        data += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    data += b"".join(image for _, image in images)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "zephrant.ico")
