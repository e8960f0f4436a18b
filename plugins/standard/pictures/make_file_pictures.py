#!/usr/bin/env python3
"""Draws the icon of file items and writes it as a PNG byte array (file_pictures.h beside this file).

Run it again after changing the drawing: python3 make_file_pictures.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../scripts"))
from png_picture import png  # noqa: E402


CLEAR = (0, 0, 0, 0)
EDGE = (90, 90, 105, 255)
PAPER = (250, 250, 250, 255)
FOLD = (205, 205, 215, 255)
BAND = (225, 130, 40, 255)
CLIP = (70, 110, 180, 255)


def file_icon(x, y):
    # A sheet with a folded corner, a coloured band across its lower half and a paper clip on the left.
    if x == 2 and 3 <= y <= 9:
        return CLIP
    if x < 3 or x > 13 or y < 1 or y > 14:
        return CLEAR
    corner = x + (5 - y)  # the fold cuts the top right corner
    if corner > 13:
        return CLEAR
    if x == 3 or x == 13 or y == 1 or y == 14 or corner == 13:
        return EDGE
    if y <= 5 and x >= 9 and corner >= 11:
        return FOLD
    if 9 <= y <= 11 and 5 <= x <= 11:
        return BAND
    return PAPER


def as_array(name, data):
    lines = []
    for i in range(0, len(data), 16):
        lines.append("    " + ", ".join("0x%02X" % b for b in data[i:i + 16]) + ",")
    return "inline constexpr unsigned char %s[] = {\n%s\n};\n" % (name, "\n".join(lines))


with open("file_pictures.h", "w") as out:
    out.write("// The file item type's icon as a PNG file, drawn by make_file_pictures.py.\n#pragma once\n\n")
    out.write("namespace Korvel::FilePictures\n{\n\n")
    out.write("// 16 x 16, the file items' icon.\n" + as_array("kFile16Png", png(16, 16, file_icon)))
    out.write("\n} // namespace Korvel::FilePictures\n")
