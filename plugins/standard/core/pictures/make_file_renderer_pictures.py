#!/usr/bin/env python3
"""Draws the tab pictures of the file view (a gear for the actions, a play button for the preview) and the
hourglass of the wait window, and writes them as PNG byte arrays (file_renderer_pictures.h beside this file).

Run it again after changing the drawing: python3 make_file_renderer_pictures.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../scripts"))
from png_picture import as_hex_array, png, write_header  # noqa: E402


CLEAR = (0, 0, 0, 0)
GREEN = (40, 150, 60, 255)
DARK_GREEN = (20, 100, 35, 255)
WHITE = (255, 255, 255, 255)
GLASS = (110, 140, 200, 255)
SAND = (230, 190, 90, 255)
FRAME = (120, 80, 40, 255)


def gear(x, y):
    # Eight teeth around a ring with a hole in the middle.
    dx, dy = x - 7.5, y - 7.5
    r = math.hypot(dx, dy)
    angle = math.atan2(dy, dx)
    tooth = math.cos(angle * 8) > 0.2
    if r < 2.2:
        return CLEAR
    if r < 5.0:
        return GREEN if r < 4.2 else DARK_GREEN
    if r < 7.5 and tooth:
        return GREEN
    return CLEAR


def play(x, y):
    # A green disc with a white arrow pointing right.
    dx, dy = x - 7.5, y - 7.5
    if math.hypot(dx, dy) > 7.4:
        return CLEAR
    if 5 <= x <= 11 and abs(dy) <= (11.5 - x) * 0.6:
        return WHITE
    return GREEN


def hourglass(x, y):
    # Two glass bulbs between a top and a bottom bar, sand below and a trickle in the neck.
    if y in (2, 3, 28, 29) and 6 <= x <= 25:
        return FRAME
    if y < 4 or y > 27:
        return CLEAR
    half = abs(y - 15.5)
    width = 1.5 + half * 0.75
    if abs(x - 15.5) > width:
        return CLEAR
    if abs(x - 15.5) > width - 1:
        return GLASS
    if y > 20 or (y < 11 and y > 7 and abs(x - 15.5) < width - 2):
        return SAND
    if y >= 15 and abs(x - 15.5) < 1:
        return SAND
    return CLEAR


write_header(
    "file_renderer_pictures.h",
    "The file view's tab pictures and the wait window's hourglass as PNG files, drawn by "
    "make_file_renderer_pictures.py.",
    "Korvel::FileRendererPictures",
    [
        ("16 x 16, the actions tab: a green gear.", "kGear16Png", png(16, 16, gear)),
        ("16 x 16, the preview tab: a green disc with a white arrow.", "kPlay16Png", png(16, 16, play)),
        ("32 x 32, the wait window: an hourglass.", "kHourglass32Png", png(32, 32, hourglass)),
    ],
    as_hex_array,
)
