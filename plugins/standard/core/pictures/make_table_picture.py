#!/usr/bin/env python3
"""Draws the insert-table dialog's 48 x 48 picture (a small grid) and writes it as table_picture.h."""
import struct
import zlib

W = H = 48


def pixel(x, y):
    inside = 6 <= x <= 41 and 8 <= y <= 39
    if not inside:
        return (0, 0, 0, 0)
    if x in (6, 18, 30, 41) or y in (8, 16, 24, 32, 39):
        return (40, 70, 140, 255)
    if y < 16:
        return (190, 210, 240, 255)
    return (255, 255, 255, 255)


rows = b"".join(b"\0" + bytes(c for x in range(W) for c in pixel(x, y)) for y in range(H))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)) + \
    chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
lines = [", ".join("0x%02X" % b for b in png[i:i + 16]) + "," for i in range(0, len(png), 16)]
with open("table_picture.h", "w") as out:
    out.write("// The insert-table dialog's picture as a PNG file, drawn by make_table_picture.py.\n#pragma once\n\n")
    out.write("namespace Korvel::TablePicture\n{\n\n// 48 x 48, a small table with a shaded first row.\n")
    out.write("inline constexpr unsigned char kTable48Png[] = {\n")
    out.write("\n".join("    " + l for l in lines) + "\n};\n\n} // namespace Korvel::TablePicture\n")
