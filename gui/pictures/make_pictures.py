#!/usr/bin/env python3
"""Draws the dialogs' small pictures and writes them as PNG byte arrays (pictures.h beside this file).

Run it again after changing a drawing: python3 make_pictures.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts"))
from png_picture import png, write_header  # noqa: E402


def centred(pixel):
    # The drawings sample each pixel at its centre.
    return lambda x, y: pixel(x + 0.5, y + 0.5)


CLEAR = (0, 0, 0, 0)


def hourglass(x, y):
    # Two glass bulbs between a top and a bottom plate, sand in the lower half.
    if y < 4 or y > 28:
        return (120, 80, 40, 255) if 5 <= x <= 27 else CLEAR
    half = abs(y - 16) / 12 * 10 + 1
    if abs(x - 16) <= half:
        if abs(x - 16) > half - 1.2:
            return (70, 70, 90, 255)
        sand = (y > 21) or (y < 16 and y > 10 and abs(x - 16) < half - 2)
        return (220, 180, 80, 255) if sand else (225, 235, 245, 255)
    return CLEAR


def bulb(x, y):
    # A glowing glass bulb on a grey screw base.
    d = math.hypot(x - 24, y - 19)
    if d <= 14:
        return (255, 230, 90, 255) if d < 12.8 else (190, 150, 20, 255)
    if 31 <= y <= 42 and 18 <= x <= 30:
        return (120, 120, 120, 255) if int(y) % 3 else (80, 80, 80, 255)
    if 42 < y <= 45 and 21 <= x <= 27:
        return (60, 60, 60, 255)
    return CLEAR


def drive_into_tree(x, y):
    # A disk drive at the bottom left, an arrow up and right into three tree nodes.
    if 30 <= y <= 44 and 2 <= x <= 26:
        edge = y < 31 or y > 43 or x < 3 or x > 25
        if edge:
            return (50, 50, 60, 255)
        if 39 <= y <= 41 and 20 <= x <= 23:
            return (60, 200, 60, 255)
        return (170, 175, 185, 255)
    for (cx, cy) in ((38, 8), (38, 22), (38, 36)):
        if abs(x - cx) <= 6 and abs(y - cy) <= 4:
            return (70, 120, 200, 255)
    if 31 <= x <= 32 and 8 <= y <= 36:
        return (70, 70, 70, 255)
    # The arrow: a thick diagonal and its head.
    if 8 <= x <= 26 and abs((28 - y) - (x - 8)) < 2.2 and y <= 28:
        return (200, 60, 40, 255)
    if 20 <= x <= 28 and 8 <= y <= 16 and (x - 20) + (16 - y) >= 8:
        return (200, 60, 40, 255)
    return CLEAR


write_header(
    "pictures.h",
    "The dialogs' pictures as PNG files, drawn by make_pictures.py.",
    "Korvel::Pictures",
    [
        ("32 x 32, the wait window.", "kHourglassPng", png(32, 32, centred(hourglass))),
        ("48 x 48, the hint window.", "kLightBulbPng", png(48, 48, centred(bulb))),
        ("48 x 48, the progress dialog.", "kDriveIntoTreePng", png(48, 48, centred(drive_into_tree))),
    ],
)
