#!/usr/bin/env python3
"""Draws the application's icon from the editor's own picture: the square around the name and the clock, taken
from doc/editor.png (which twndl-snapshot renders) and scaled to 256 x 256 by averaging. Python's standard library
only, so the same bytes every run.

usage: icon.py EDITOR.png ICON.png"""
import struct
import sys
import zlib

# The square of the editor's picture the icon shows (left, top, side), at the picture's scale 1.
CROP = (244, 16, 232)
SIDE = 256


def readpng(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"icon.py: {path} is not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise SystemExit(f"icon.py: {path} is not 8-bit RGB or RGBA without interlace")
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 255
            elif kind == 2:
                row[i] = (row[i] + up) & 255
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[i] = (row[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(row)
        previous = row
    return width, height, channels, rows


def writepng(path, side, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__.splitlines()[-1])
    width, height, channels, rows = readpng(sys.argv[1])
    left, top, side = CROP
    if left + side > width or top + side > height:
        raise SystemExit("icon.py: the picture is smaller than the square the icon takes")
    scale = side / SIDE
    out = []
    for y in range(SIDE):
        row = bytearray()
        y0, y1 = top + int(y * scale), top + max(int((y + 1) * scale), int(y * scale) + 1)
        for x in range(SIDE):
            x0, x1 = left + int(x * scale), left + max(int((x + 1) * scale), int(x * scale) + 1)
            for c in range(3):
                total = sum(rows[yy][xx * channels + c] for yy in range(y0, y1) for xx in range(x0, x1))
                row.append(total // ((y1 - y0) * (x1 - x0)))
        out.append(row)
    writepng(sys.argv[2], SIDE, out)


main()
