#!/usr/bin/env python3
"""Draws the icon of e-mail items and writes it as a PNG byte array (email_pictures.h beside this file).

Run it again after changing the drawing: python3 make_email_pictures.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../scripts"))
from png_picture import as_hex_array, png, write_header  # noqa: E402


CLEAR = (0, 0, 0, 0)
EDGE = (70, 85, 120, 255)
PAPER = (250, 248, 235, 255)
FLAP = (200, 205, 225, 255)


def email_icon(x, y):
    # An envelope seen from the back, its flap a V from the top corners to the middle.
    if x < 1 or x > 14 or y < 3 or y > 12:
        return CLEAR
    if x == 1 or x == 14 or y == 3 or y == 12:
        return EDGE
    flap = y - 3
    if abs(x - 7.5) + 0.5 == 7 - flap or abs(x - 7.5) - 0.5 == 7 - flap:
        return EDGE
    if abs(x - 7.5) < 7 - flap:
        return FLAP
    return PAPER


write_header(
    "email_pictures.h",
    "The e-mail item type's icon as a PNG file, drawn by make_email_pictures.py.",
    "Korvel::EmailPictures",
    [("16 x 16, the e-mail items' icon.", "kEmail16Png", png(16, 16, email_icon))],
    as_hex_array,
)
