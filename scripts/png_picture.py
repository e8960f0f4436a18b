"""The PNG encoder of the picture scripts (make_*.py beside the pictures they draw): 8-bit RGBA, one
filter-less row after another, compressed at level 9, so that a drawing gives the same bytes every run."""
import struct
import zlib


def png(width, height, pixel):
    """pixel(x, y) gives (r, g, b, a) of the pixel in column x and row y, both whole numbers from 0."""
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def as_array(name, data):
    """The bytes as a C++ array of that name, on one line."""
    body = ",".join(str(b) for b in data)
    return f"inline const unsigned char {name}[] = {{{body}}};\n"


def as_hex_array(name, data):
    """The bytes as a C++ constexpr array of that name, sixteen in hexadecimal a line."""
    lines = []
    for i in range(0, len(data), 16):
        lines.append("    " + ", ".join("0x%02X" % b for b in data[i:i + 16]) + ",")
    return "inline constexpr unsigned char %s[] = {\n%s\n};\n" % (name, "\n".join(lines))


def write_header(path, title, namespace, pictures, array=as_array):
    """Writes the header at path: title as its first comment, then in the namespace each of pictures, a
    (note, name, PNG bytes), as an array (written by array) under its note, one blank line between them."""
    with open(path, "w") as out:
        out.write(f"// {title}\n#pragma once\n\nnamespace {namespace}\n{{\n\n")
        out.write("\n".join(f"// {note}\n" + array(name, data) for note, name, data in pictures))
        out.write(f"\n}} // namespace {namespace}\n")
