#!/usr/bin/env python3
"""Draws the standard module's pictures and writes them as PNG byte arrays (standard_pictures.h beside this file).

Run it again after changing a drawing: python3 make_pictures.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../scripts"))
from png_picture import as_hex_array, png, write_header  # noqa: E402


def centred(pixel, size):
    # The drawings sample each pixel at its centre and scale to the picture's size.
    return lambda x, y: pixel(x + 0.5, y + 0.5, size)


CLEAR = (0, 0, 0, 0)
EDGE = (150, 105, 20, 255)
BODY = (240, 200, 90, 255)
FRONT = (250, 220, 120, 255)


def folder(x, y, size):
    # A tab on the back left, the body below it, a lighter front flap over the lower part.
    u, v = x / size, y / size
    if 0.06 <= u <= 0.45 and 0.12 <= v < 0.25:
        return EDGE if v < 0.17 or u < 0.11 or u > 0.40 else BODY
    if 0.06 <= u <= 0.94 and 0.22 <= v <= 0.88:
        if u < 0.11 or u > 0.89 or v < 0.27 or v > 0.83:
            return EDGE
        return FRONT if v > 0.40 else BODY
    return CLEAR


def reference(x, y, size):
    # A white page with a blue arrow that bends to the upper right.
    u, v = x / size, y / size
    ax, ay = u - 0.55, 0.55 - v
    on_shaft = 0.30 <= u <= 0.75 and abs(v - (0.95 - u)) < 0.09
    on_head = 0.55 <= u <= 0.88 and 0.12 <= v <= 0.45 and (u - 0.55) + (0.45 - v) >= 0.22
    if on_shaft or on_head:
        return (30, 90, 200, 255)
    if 0.12 <= u <= 0.80 and 0.06 <= v <= 0.94:
        if u < 0.18 or u > 0.74 or v < 0.12 or v > 0.88:
            return (110, 110, 120, 255)
        return (250, 250, 250, 255)
    return CLEAR


write_header(
    "standard_pictures.h",
    "The standard module's pictures as PNG files, drawn by make_pictures.py.",
    "Korvel::StandardPictures",
    [
        ("16 x 16, the folder items' icon.", "kFolder16Png", png(16, 16, centred(folder, 16))),
        ("16 x 16, the reference items' icon.", "kReference16Png", png(16, 16, centred(reference, 16))),
        ("48 x 48, the folder view.", "kFolder48Png", png(48, 48, centred(folder, 48))),
    ],
    as_hex_array,
)
