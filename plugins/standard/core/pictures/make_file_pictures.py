#!/usr/bin/env python3
"""Draws the icon of file items and writes it as a PNG byte array (file_pictures.h beside this file).

Run it again after changing the drawing: python3 make_file_pictures.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../scripts"))
from png_picture import as_hex_array, png, write_header  # noqa: E402


CLEAR = (0, 0, 0, 0)
EDGE = (90, 90, 105, 255)
PAPER = (250, 250, 250, 255)
FOLD = (205, 205, 215, 255)
BAND = (225, 130, 40, 255)
CLIP = (70, 110, 180, 255)


def file_icon(x, y):
    # A sheet with a folded corner, a coloured band across its lower half and a paper clip on the left.
    if x == 2 and 3 <= y <= 9:
        return CLIP
    if x < 3 or x > 13 or y < 1 or y > 14:
        return CLEAR
    corner = x + (5 - y)  # the fold cuts the top right corner
    if corner > 13:
        return CLEAR
    if x == 3 or x == 13 or y == 1 or y == 14 or corner == 13:
        return EDGE
    if y <= 5 and x >= 9 and corner >= 11:
        return FOLD
    if 9 <= y <= 11 and 5 <= x <= 11:
        return BAND
    return PAPER


write_header(
    "file_pictures.h",
    "The file item type's icon as a PNG file, drawn by make_file_pictures.py.",
    "Korvel::FilePictures",
    [("16 x 16, the file items' icon.", "kFile16Png", png(16, 16, file_icon))],
    as_hex_array,
)
