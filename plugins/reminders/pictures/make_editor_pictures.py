#!/usr/bin/env python3
"""Draws the three pictures of the reminder editor (an alarm clock, a warning triangle, an "i" in a
circle) and writes them as PNG byte arrays (editor_pictures.h beside this file).

Run it again after changing a drawing: python3 make_editor_pictures.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../scripts"))
from png_picture import as_hex_array, png, write_header  # noqa: E402

CLEAR = (0, 0, 0, 0)
RIM = (138, 90, 0, 255)
FACE = (255, 244, 192, 255)
HAND = (48, 48, 48, 255)
BELL = (200, 60, 40, 255)
AMBER = (240, 180, 20, 255)
DARK = (40, 40, 40, 255)
BLUE = (40, 100, 200, 255)
WHITE = (255, 255, 255, 255)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def alarm_clock(x, y):
    px, py = x + 0.5, y + 0.5
    cx, cy, r = 24, 26, 17
    d = math.hypot(px - cx, py - cy)
    if segment_distance(px, py, cx, cy, cx, cy - 11) < 1.6 or segment_distance(px, py, cx, cy, cx + 8, cy + 4) < 1.6:
        return HAND
    if d < r - 2.5:
        return FACE
    if d < r:
        return RIM
    for bx in (10, 38):
        if math.hypot(px - bx, py - 10) < 6 and py < 13:
            return BELL
    if segment_distance(px, py, 14, 40, 10, 45) < 1.6 or segment_distance(px, py, 34, 40, 38, 45) < 1.6:
        return RIM
    return CLEAR


def warning(x, y):
    px, py = x + 0.5, y + 0.5
    # A triangle with its apex at (16, 1) and its base on row 28.
    if py > 28 or py < 1:
        return CLEAR
    half = (py - 1) * 15.5 / 27
    if abs(px - 16) > half:
        return CLEAR
    if abs(px - 16) > half - 2 or py > 26:
        return DARK
    if (abs(px - 16) < 1.6 and 9 <= py <= 20) or math.hypot(px - 16, py - 23.5) < 1.8:
        return DARK
    return AMBER


def information(x, y):
    px, py = x + 0.5, y + 0.5
    d = math.hypot(px - 16, py - 16)
    if d >= 15:
        return CLEAR
    if math.hypot(px - 16, py - 9) < 2.2 or (abs(px - 16) < 1.8 and 13 <= py <= 24):
        return WHITE
    return BLUE


write_header(
    "editor_pictures.h",
    "The reminder editor's pictures as PNG files, drawn by make_editor_pictures.py.",
    "Korvel::EditorPictures",
    [
        ("48 x 48, an alarm clock.", "kReminder48Png", png(48, 48, alarm_clock)),
        ("32 x 29, a warning triangle.", "kWarning32Png", png(32, 29, warning)),
        ("32 x 32, an \"i\" in a circle.", "kInformation32Png", png(32, 32, information)),
    ],
    as_hex_array,
)
