#!/usr/bin/env python3
"""Draws the program icon, a grey cartridge with a label and contacts, and
writes it as a one-image .ico: 32x32 at 32 bits per pixel (a 40-byte header
whose height reads 64, 4,096 bytes of colour, 128 bytes of AND mask)."""
import struct
import sys

SIZE = 32
CLEAR = (0, 0, 0, 0)
OUTLINE = (40, 40, 48, 255)
SHELL = (150, 152, 160, 255)
SHADE = (110, 112, 120, 255)
LABEL = (30, 110, 200, 255)
STRIPE = (250, 200, 40, 255)
CONTACT = (215, 170, 60, 255)


def pixel(x, y):
    """Colour at (x, y), y counted from the top."""
    if not (4 <= x <= 27 and 2 <= y <= 29):
        return CLEAR
    if x in (4, 27) or y in (2, 29):
        return OUTLINE
    if y >= 24:  # the edge that goes into the slot, with its contacts
        if y >= 26 and 7 <= x <= 24 and x % 3 != 0:
            return CONTACT
        return SHADE
    if 7 <= x <= 24 and 5 <= y <= 18:  # the label
        if 10 <= y <= 12:
            return STRIPE
        return LABEL
    if y in (20, 22) and 9 <= x <= 22:  # grip ridges
        return SHADE
    return SHELL


def image():
    colour = bytearray()
    for row in range(SIZE - 1, -1, -1):  # bottom-up rows
        for x in range(SIZE):
            r, g, b, a = pixel(x, row)
            colour += bytes((b, g, r, a))
    mask = bytearray()
    for row in range(SIZE - 1, -1, -1):
        bits = 0
        for x in range(SIZE):
            if pixel(x, row)[3] == 0:
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    return header + bytes(colour) + bytes(mask)


def main(path):
    data = image()
    assert len(data) == 4264
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(data), 6 + 16)
    with open(path, "wb") as out:
        out.write(directory + entry + data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "banksmith.ico")
