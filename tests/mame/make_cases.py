#!/usr/bin/env python3
"""Writes small CPR files that MAME loads in telling ways into the folder given."""
import os
import struct
import sys

BANK = 16384


def block(nn):
    # Each bank its own bytes, so that a bank in the wrong place shows.
    return bytes((i * 7 + nn * 13 + 1) & 0xFF for i in range(BANK))


def chunk(cid, data):
    return cid + struct.pack("<I", len(data)) + data


def cpr(body, riff_size=None, form=b"AMS!", trailer=b""):
    size = 4 + len(body) if riff_size is None else riff_size
    return b"RIFF" + struct.pack("<I", size) + form + body + trailer


def cb(nn, data=None):
    return chunk(b"cb%02d" % nn, block(nn) if data is None else data)


CASES = {
    "clean": cpr(cb(0) + cb(1) + cb(2)),
    "empty-fmt-first": cpr(chunk(b"fmt ", b"") + cb(0) + cb(1)),
    "ids-swapped": cpr(cb(1) + cb(0)),
    "same-id-twice": cpr(cb(0) + cb(1) + cb(0, block(5))),
    "foreign-chunk-with-data": cpr(cb(0) + chunk(b"abcd", block(9)) + cb(1)),
    "short-last-chunk": cpr(cb(0) + cb(1, block(1)[:100])),
    "riff-size-first-chunk-only": cpr(cb(0) + cb(1), riff_size=4 + 8 + BANK),
    "upper-case-ids": cpr(chunk(b"CB00", block(0)) + chunk(b"CB01", block(1))),
    "bytes-after-the-riff": cpr(cb(0) + cb(1), trailer=b"xyz"),
    "form-type-with-a-space": cpr(cb(0), form=b"AMS "),
}

if __name__ == "__main__":
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, data in CASES.items():
        with open(os.path.join(folder, name + ".cpr"), "wb") as out:
            out.write(data)
