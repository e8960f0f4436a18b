#!/usr/bin/env python3
"""Draws the icons of the two text item types and writes them as PNG byte arrays (text_pictures.h beside
this file).

Run it again after changing a drawing: python3 make_text_pictures.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../scripts"))
from png_picture import png  # noqa: E402


CLEAR = (0, 0, 0, 0)
EDGE = (110, 110, 120, 255)
PAPER = (255, 255, 255, 255)
INK = (60, 60, 70, 255)
LINE_COLOURS = [(200, 40, 40, 255), (40, 110, 200, 255), (40, 150, 60, 255), (60, 60, 70, 255)]


def page(x, y, line_colour):
    # A sheet with a folded corner at the top right and four lines of text.
    if x < 2 or x > 13 or y < 1 or y > 14:
        return CLEAR
    if x + (14 - y) > 24:
        return CLEAR
    if x == 2 or x == 13 or y == 1 or y == 14 or x + (14 - y) == 24:
        return EDGE
    if y in (4, 6, 8, 10, 12) and 4 <= x <= 11:
        return line_colour((y - 4) // 2)
    return PAPER


def plain(x, y):
    return page(x, y, lambda n: INK)


def rich(x, y):
    return page(x, y, lambda n: LINE_COLOURS[n % len(LINE_COLOURS)])


def as_array(name, data):
    lines = []
    for i in range(0, len(data), 16):
        lines.append("    " + ", ".join("0x%02X" % b for b in data[i:i + 16]) + ",")
    return "inline constexpr unsigned char %s[] = {\n%s\n};\n" % (name, "\n".join(lines))


with open("text_pictures.h", "w") as out:
    out.write("// The text item types' icons as PNG files, drawn by make_text_pictures.py.\n#pragma once\n\n")
    out.write("namespace Korvel::TextPictures\n{\n\n")
    out.write("// 16 x 16, the plain-text items' icon.\n" + as_array("kPlainText16Png", png(16, 16, plain)) + "\n")
    out.write("// 16 x 16, the rich-text items' icon.\n" + as_array("kRichText16Png", png(16, 16, rich)))
    out.write("\n} // namespace Korvel::TextPictures\n")
