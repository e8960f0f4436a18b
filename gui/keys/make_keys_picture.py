#!/usr/bin/env python3
"""Draws the keyboard-shortcuts dialog's picture, two key caps, and writes it as a PNG byte array
(keys_picture.h beside this file).

Run it again after changing the drawing: python3 make_keys_picture.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts"))
from png_picture import png, write_header  # noqa: E402

CLEAR = (0, 0, 0, 0)


def key_cap(x, y, left, top, size):
    # A rounded square with a darker rim and a lighter top face.
    if not (left <= x < left + size and top <= y < top + size):
        return None
    corner = 3
    dx = min(x - left, left + size - 1 - x)
    dy = min(y - top, top + size - 1 - y)
    if dx < corner and dy < corner and (corner - dx) ** 2 + (corner - dy) ** 2 > corner * corner:
        return CLEAR
    if dx < 2 or dy < 2:
        return (80, 85, 100, 255)
    if y - top > size - 6:
        return (170, 175, 190, 255)
    return (235, 238, 245, 255)


def letter(x, y, left, top):
    # A "K" in a 7 x 9 cell.
    cx, cy = x - left, y - top
    if not (0 <= cx < 7 and 0 <= cy < 9):
        return False
    return cx in (0, 1) or abs((cx - 2) - abs(cy - 4)) < 1


def picture(x, y):
    for (left, top, size) in ((2, 4, 24), (18, 22, 24)):
        cap = key_cap(x, y, left, top, size)
        if cap is not None and cap != CLEAR:
            if letter(x, y, left + 8, top + 6):
                return (40, 60, 120, 255)
            return cap
    return CLEAR


write_header(
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "keys_picture.h"),
    "The keyboard-shortcuts dialog's picture as a PNG file, drawn by make_keys_picture.py.",
    "Korvel::Pictures",
    [("44 x 48, two key caps.", "kKeyCapsPng", png(44, 48, picture))],
)
