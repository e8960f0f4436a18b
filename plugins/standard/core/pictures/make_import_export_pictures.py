#!/usr/bin/env python3
"""Draws the pictures of the files importer, the import report and the branch exporters and writes them as
PNG byte arrays (import_export_pictures.h beside this file).

Run it again after changing a drawing: python3 make_import_export_pictures.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../scripts"))
from png_picture import as_hex_array, png, write_header  # noqa: E402

CLEAR = (0, 0, 0, 0)
EDGE = (150, 105, 20, 255)
BODY = (240, 200, 90, 255)
PAGE = (250, 250, 250, 255)
PAGE_EDGE = (110, 110, 120, 255)
GREEN = (40, 150, 60, 255)
BLUE = (30, 90, 200, 255)
RED = (205, 35, 35, 255)
WHITE = (255, 255, 255, 255)
AMBER = (240, 170, 20, 255)
DARK = (60, 60, 70, 255)


def sampled(draw, width, height):
    # Each pixel is sampled at its centre in coordinates from 0 to 1.
    return lambda x, y: draw((x + 0.5) / width, (y + 0.5) / height)


def folder_at(u, v, left, top, right, bottom):
    if not (left <= u <= right and top <= v <= bottom):
        return None
    w, h = right - left, bottom - top
    fu, fv = (u - left) / w, (v - top) / h
    if fv < 0.18:
        return EDGE if fu < 0.45 else None
    if fu < 0.05 or fu > 0.95 or fv < 0.23 or fv > 0.95:
        return EDGE
    return BODY


def page_at(u, v, left, top, right, bottom):
    if not (left <= u <= right and top <= v <= bottom):
        return None
    if u - left < 0.03 or right - u < 0.03 or v - top < 0.03 or bottom - v < 0.03:
        return PAGE_EDGE
    # A few lines of text.
    row = (v - top) / (bottom - top)
    if 0.2 < row < 0.85 and int(row * 12) % 2 == 0 and 0.15 < (u - left) / (right - left) < 0.85:
        return DARK
    return PAGE


def arrow(u, v, colour, down=True):
    # A thick arrow in the middle column, pointing down (or to the right when down is False).
    a, b = (u, v) if down else (v, u)
    if 0.40 <= a <= 0.60 and 0.05 <= b <= 0.55:
        return colour
    if 0.55 <= b <= 0.85 and abs(a - 0.5) <= (0.85 - b) * 0.9:
        return colour
    return None


def importer(u, v):
    hit = arrow(u, v, GREEN)
    if hit:
        return hit
    if 0.08 <= u <= 0.92 and 0.70 <= v <= 0.92 and (u < 0.16 or u > 0.84 or v > 0.84):
        return DARK
    return CLEAR


def export_files(u, v):
    hit = folder_at(u, v, 0.05, 0.35, 0.70, 0.95)
    arrow_hit = arrow(u * 1.0 - 0.25, v * 1.0 - 0.05, BLUE, down=False) if u > 0.3 else None
    return arrow_hit or hit or CLEAR


def export_database(u, v):
    # A cylinder with a blue arrow to its right.
    cx, rx = 0.38, 0.30
    if abs(u - cx) <= rx:
        t = (u - cx) / rx
        cap = 0.12 * math.sqrt(max(0.0, 1 - t * t))
        if 0.15 - cap <= v <= 0.88 + cap:
            if abs(v - 0.15) <= cap + 0.02 or abs(v - 0.88 - cap) < 0.04 or abs(abs(t) - 1) < 0.12:
                return DARK
            return (200, 210, 230, 255)
    hit = arrow(v, u - 0.25, BLUE, down=True) if u > 0.6 else None
    return hit or CLEAR


def not_indexed(u, v):
    # A magnifying glass with a small warning sign.
    if 0.55 <= u <= 0.98 and 0.55 <= v <= 0.98 and abs(u - 0.765) <= (v - 0.55) * 0.5:
        return DARK if abs(u - 0.765) < 0.04 and v < 0.88 else AMBER
    d = math.hypot(u - 0.40, v - 0.40)
    if 0.22 <= d <= 0.32:
        return DARK
    if d < 0.22:
        return (200, 225, 250, 255)
    if u > 0.55 and v > 0.55 and abs((u - 0.55) - (v - 0.55)) < 0.09 and u < 0.75:
        return DARK
    return CLEAR


def failed(u, v):
    d = math.hypot(u - 0.5, v - 0.5)
    if d > 0.47:
        return CLEAR
    if (abs(u - v) < 0.09 or abs(u + v - 1) < 0.09) and 0.22 < u < 0.78:
        return WHITE
    return RED


def generic_advice(u, v):
    return not_indexed(u, v)


def download_advice(u, v):
    hit = arrow(u, v * 1.1, BLUE)
    if hit:
        return hit
    if 0.1 <= u <= 0.9 and 0.85 <= v <= 0.95:
        return DARK
    return CLEAR


def import_files(u, v):
    # Three pages fanned out; the front one is drawn last, so it is asked first.
    for i in (2, 1, 0):
        hit = page_at(u, v, 0.10 + 0.22 * i, 0.15 + 0.08 * i, 0.45 + 0.22 * i, 0.80 + 0.08 * i)
        if hit:
            return hit
    return CLEAR


def import_folder(u, v):
    hit = folder_at(u, v, 0.12, 0.12, 0.88, 0.90)
    return hit or CLEAR


PICTURES = [
    ("kImporter24Png", "24 x 24, the files importer's icon", 24, 24, importer),
    ("kExportFiles24Png", "24 x 24, the folder exporter's icon", 24, 24, export_files),
    ("kExportDatabase24Png", "24 x 24, the database exporter's icon", 24, 24, export_database),
    ("kNotIndexed16Png", "16 x 16, a report line of a file without full text", 16, 16, not_indexed),
    ("kNotImported16Png", "16 x 16, a report line of a file that was not imported", 16, 16, failed),
    ("kGenericAdvice48Png", "48 x 48, the report's generic advice", 48, 48, generic_advice),
    ("kDownloadAdvice48Png", "48 x 48, the report's download advice", 48, 48, download_advice),
    ("kImportFilesPng", "169 x 124, over \"Import files\"", 169, 124, import_files),
    ("kImportFolderPng", "169 x 134, over \"Import folder\"", 169, 134, import_folder),
]

write_header(
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "import_export_pictures.h"),
    "The pictures of the files importer, the import report and the branch exporters as PNG files,\n"
    "// drawn by make_import_export_pictures.py.",
    "Korvel::ImportExportPictures",
    [(note + ".", name, png(width, height, sampled(draw, width, height)))
     for name, note, width, height, draw in PICTURES],
    as_hex_array,
)
