#!/usr/bin/env python3
"""Draws the picture of the hyperlink dialog, two links of a chain, and writes it as a PNG byte array
(link_picture.h beside this file).

Run it again after changing the drawing: python3 make_link_picture.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../scripts"))
from png_picture import as_hex_array, png, write_header  # noqa: E402


CLEAR = (0, 0, 0, 0)
FRONT = (40, 90, 190, 255)
BACK = (90, 140, 220, 255)


def ring_distance(x, y, cx, cy, half_length, radius):
    # Distance from the outline of a stadium (a rounded bar) lying along the diagonal through (cx, cy).
    u = ((x - cx) + (y - cy)) / math.sqrt(2)
    v = ((x - cx) - (y - cy)) / math.sqrt(2)
    u = max(abs(u) - half_length, 0)
    return abs(math.hypot(u, v) - radius)


def link(x, y):
    px, py = x + 0.5, y + 0.5
    if ring_distance(px, py, 30, 18, 7, 7) < 2.2:
        return FRONT
    if ring_distance(px, py, 18, 30, 7, 7) < 2.2:
        return BACK
    return CLEAR


write_header(
    "link_picture.h",
    "The hyperlink dialog's picture as a PNG file, drawn by make_link_picture.py.",
    "Korvel::LinkPicture",
    [("48 x 48, two links of a chain.", "kLink48Png", png(48, 48, link))],
    as_hex_array,
)
