#!/usr/bin/env python3
"""Draws the about box's landscape, hills under a morning sky, and writes it as a PNG byte array
(about_picture.h beside this file).

Run it again after changing the drawing: python3 make_about_picture.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts"))
from png_picture import png, write_header  # noqa: E402

WIDTH, HEIGHT = 500, 171


def band(value, steps):
    # Flat colour bands compress far better than a smooth gradient.
    return int(value * steps) / steps


def picture(x, y):
    far = 95 + 18 * math.sin(x / 61.0) + 9 * math.sin(x / 23.0 + 1.0)
    near = 128 + 14 * math.sin(x / 47.0 + 2.0) + 6 * math.sin(x / 17.0)
    if y >= near:
        shade = band((y - near) / (HEIGHT - near + 1), 4)
        return (int(70 - 30 * shade), int(140 - 40 * shade), int(60 - 20 * shade), 255)
    if y >= far:
        return (110, 150, 120, 255)
    if math.hypot(x - 400, y - 45) < 18:
        return (255, 225, 120, 255)
    sky = band(y / far, 6)
    return (int(150 + 90 * sky), int(190 + 45 * sky), int(240 - 10 * sky), 255)


write_header(
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "about_picture.h"),
    "The about box's landscape as a PNG file, drawn by make_about_picture.py.",
    "Korvel::Pictures",
    [("500 x 171.", "kAboutLandscapePng", png(WIDTH, HEIGHT, picture))],
)
