#!/usr/bin/env python3
"""Draws the icons of the two text item types and writes them as PNG byte arrays (text_pictures.h beside
this file).

Run it again after changing a drawing: python3 make_text_pictures.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../scripts"))
from png_picture import as_hex_array, png, write_header  # noqa: E402


CLEAR = (0, 0, 0, 0)
EDGE = (110, 110, 120, 255)
PAPER = (255, 255, 255, 255)
INK = (60, 60, 70, 255)
LINE_COLOURS = [(200, 40, 40, 255), (40, 110, 200, 255), (40, 150, 60, 255), (60, 60, 70, 255)]


def page(x, y, line_colour):
    # A sheet with a folded corner at the top right and four lines of text.
    if x < 2 or x > 13 or y < 1 or y > 14:
        return CLEAR
    if x + (14 - y) > 24:
        return CLEAR
    if x == 2 or x == 13 or y == 1 or y == 14 or x + (14 - y) == 24:
        return EDGE
    if y in (4, 6, 8, 10, 12) and 4 <= x <= 11:
        return line_colour((y - 4) // 2)
    return PAPER


def plain(x, y):
    return page(x, y, lambda n: INK)


def rich(x, y):
    return page(x, y, lambda n: LINE_COLOURS[n % len(LINE_COLOURS)])


write_header(
    "text_pictures.h",
    "The text item types' icons as PNG files, drawn by make_text_pictures.py.",
    "Korvel::TextPictures",
    [
        ("16 x 16, the plain-text items' icon.", "kPlainText16Png", png(16, 16, plain)),
        ("16 x 16, the rich-text items' icon.", "kRichText16Png", png(16, 16, rich)),
    ],
    as_hex_array,
)
