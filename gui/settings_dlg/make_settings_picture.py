#!/usr/bin/env python3
"""Draws the settings dialog's picture, a cog wheel, and writes it as a PNG byte array
(settings_picture.h beside this file).

Run it again after changing the drawing: python3 make_settings_picture.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts"))
from png_picture import png, write_header  # noqa: E402

SIZE = 48
TEETH = 8


def picture(x, y):
    dx, dy = x + 0.5 - SIZE / 2, y + 0.5 - SIZE / 2
    radius = math.hypot(dx, dy)
    angle = math.atan2(dy, dx)
    # A tooth wherever the angle falls in the first half of its sector.
    tooth = (angle * TEETH / (2 * math.pi)) % 1.0 < 0.5
    outer = 22 if tooth else 17
    if radius <= 7 or radius > outer:
        return (0, 0, 0, 0)
    shade = 1 - radius / 26
    return (int(90 + 80 * shade), int(100 + 80 * shade), int(120 + 90 * shade), 255)


write_header(
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "settings_picture.h"),
    "The settings dialog's cog wheel as a PNG file, drawn by make_settings_picture.py.",
    "Korvel::Pictures",
    [("48 x 48.", "kSettingsPng", png(SIZE, SIZE, picture))],
)
