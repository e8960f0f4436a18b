#!/usr/bin/env python3
"""Draws the pictures of web-page items, a globe over a page, and writes them as PNG byte arrays
(webpage_pictures.h beside this file): the type icon, the import dialog's picture and the report's
mark for an object that did not come along.

Run it again after changing the drawing: python3 make_webpage_pictures.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../scripts"))
from png_picture import as_hex_array, png, write_header  # noqa: E402

CLEAR = (0, 0, 0, 0)
SEA = (60, 120, 210, 255)
LAND = (70, 160, 80, 255)
LINE = (30, 60, 120, 255)
PAGE = (250, 250, 250, 255)
EDGE = (120, 120, 120, 255)
WARN = (220, 150, 20, 255)


def globe(size):
    def pixel(x, y):
        s = size / 16.0
        px, py = (x + 0.5) / s, (y + 0.5) / s
        # The page behind, lower right.
        on_page = 6 <= px <= 15.5 and 4 <= py <= 15.5
        r = math.hypot(px - 6.5, py - 6.5)
        if r <= 6.0:
            if r > 5.3:
                return LINE
            # A meridian and the equator, then land on one side.
            if abs(px - 6.5) < 0.35 or abs(py - 6.5) < 0.35:
                return LINE
            if (px - 4.5) ** 2 / 4 + (py - 5) ** 2 / 6 < 1 or (px - 9) ** 2 / 3 + (py - 9.5) ** 2 / 2 < 1:
                return LAND
            return SEA
        if on_page:
            if px < 6.6 or px > 14.9 or py < 4.6 or py > 14.9:
                return EDGE
            if int(py) % 2 == 0 and 8 <= px <= 14 and py > 12:
                return EDGE
            return PAGE
        return CLEAR
    return pixel


def mark(x, y):
    px, py = x + 0.5, y + 0.5
    if math.hypot(px - 8, py - 8) <= 7:
        if 7 <= px <= 9 and (3.5 <= py <= 9.5 or 11 <= py <= 12.5):
            return PAGE
        return WARN
    return CLEAR


write_header(
    "webpage_pictures.h",
    "The pictures of web-page items as PNG files, drawn by make_webpage_pictures.py.",
    "Korvel::WebpagePictures",
    [
        ("16 x 16, the type icon: a globe over a page.", "kWebpage16Png", png(16, 16, globe(16))),
        ("48 x 48, the import dialog's picture.", "kWebpage48Png", png(48, 48, globe(48))),
        ("16 x 16, an object of the page that did not come along.", "kMissing16Png", png(16, 16, mark)),
    ],
    as_hex_array,
)
