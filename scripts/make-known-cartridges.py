#!/usr/bin/env python3
"""Writes inspect/identify/known_cartridges_table.cpp, the table of known cartridges,
from MAME's software list of CPC Plus and GX4000 cartridges (gx4000.xml, in
Debian's mame-data). Each <software> entry must hold exactly one <rom>, the
whole cartridge image, with its size, CRC-32 and SHA-1; a list that does not
parse, lacks a field or is not under CC0-1.0 is refused and no table is
written, so that a table is never partial. The table is written to a
temporary file first and renamed over the old one."""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_LIST = "/usr/share/games/mame/hash/gx4000.xml"
DEFAULT_OUTPUT = os.path.join(ROOT, "inspect", "identify", "known_cartridges_table.cpp")
LICENCE = "CC0-1.0"


class Refused(Exception):
    """The list cannot give a whole table."""


def parse_list(path):
    """The licence named in the comments before the root, and the root."""
    parser = ET.XMLPullParser(events=("comment", "start"))
    licences = []
    root = None
    try:
        with open(path, "rb") as f:
            for piece in iter(lambda: f.read(65536), b""):
                parser.feed(piece)
                for event, element in parser.read_events():
                    if event == "start" and root is None:
                        root = element
                    elif event == "comment" and root is None:
                        licences += re.findall(r"license:\s*(\S+)", element.text or "")
        parser.close()
    except OSError as e:
        raise Refused(f"cannot read the list: {e.strerror}")
    except ET.ParseError as e:
        raise Refused(f"the list is not well-formed XML: {e}")
    return licences, root


def text_of(software, tag):
    found = software.findall(tag)
    text = (found[0].text or "").strip() if len(found) == 1 else ""
    if not text:
        raise Refused(f"entry '{software.get('name')}' has no single, non-empty <{tag}>")
    return text


def rom_field(software, rom, field, pattern):
    value = rom.get(field, "")
    if not re.fullmatch(pattern, value):
        raise Refused(f"entry '{software.get('name')}': its rom has no valid {field} "
                      f"(found {value!r})")
    return value


def cartridge(software):
    name = software.get("name", "")
    if not re.fullmatch(r"[A-Za-z0-9_]+", name):
        raise Refused(f"an entry has no valid name (found {name!r})")
    roms = software.findall(".//rom")
    if len(roms) != 1:
        # A cartridge image made of several roms has no one hash to look up.
        raise Refused(f"entry '{name}' has {len(roms)} roms: one rom, the whole image, is needed")
    rom = roms[0]
    size = rom_field(software, rom, "size", r"[1-9][0-9]*|0x[0-9A-Fa-f]+")
    return {
        "name": name,
        "title": text_of(software, "description"),
        "year": text_of(software, "year"),
        "publisher": text_of(software, "publisher"),
        "size": int(size, 0),
        "crc": rom_field(software, rom, "crc", r"[0-9A-Fa-f]{8}").lower(),
        "sha1": rom_field(software, rom, "sha1", r"[0-9A-Fa-f]{40}").lower(),
    }


def read_cartridges(path):
    licences, root = parse_list(path)
    if root is None or root.tag != "softwarelist":
        raise Refused("the list's root is not <softwarelist>")
    if licences != [LICENCE]:
        raise Refused(f"the list does not say 'license:{LICENCE}' before its root "
                      f"(found {licences or 'none'})")
    cartridges = [cartridge(s) for s in root.findall("software")]
    if not cartridges:
        raise Refused("the list has no <software> entry")
    names = [c["name"] for c in cartridges]
    duplicates = sorted({n for n in names if names.count(n) > 1})
    if duplicates:
        raise Refused(f"entries named more than once: {', '.join(duplicates)}")
    return root.get("description", root.get("name", "")), cartridges


def package_version(path):
    """The version of the Debian package that installed the list, if any."""
    try:
        owner = subprocess.run(["dpkg-query", "-S", os.path.realpath(path)],
                               capture_output=True, text=True, check=True).stdout
        package = owner.split(":")[0].strip()
        version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                                 capture_output=True, text=True, check=True).stdout
        return f"{package} {version}"
    except (OSError, subprocess.CalledProcessError):
        return None


def cxx_string(text):
    """A C++ string literal of UTF-8 text; non-ASCII characters stay as they
    are, control characters become octal escapes (never longer than three
    digits, unlike hex ones), and "??" cannot start a trigraph."""
    out = []
    for i, ch in enumerate(text):
        if ch in '"\\':
            out.append("\\" + ch)
        elif ch == "?" and i > 0 and text[i - 1] == "?":
            out.append("\\?")
        elif ord(ch) < 0x20 or ord(ch) == 0x7F:
            out.append(f"\\{ord(ch):03o}")
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def comment_text(text):
    """Text for a // comment: one line, with nothing that could end it."""
    return " ".join(text.split())


def table_source(list_path, description, version, cartridges):
    lines = [
        "// Generated by scripts/make-known-cartridges.py: do not edit, run the script again.",
        f"// From MAME's software list {comment_text(os.path.basename(list_path))}, "
        f"\"{comment_text(description)}\",",
        f"// read from {comment_text(list_path)} ({comment_text(version)}).",
        f"// The list's licence, as its header gives it: {LICENCE}. Its authors waived",
        "// all copyright and related rights to it (Creative Commons CC0 1.0 Universal).",
        "",
        '#include "known_cartridges.h"',
        "",
        "namespace banksmith {",
        "",
        "// clang-format off",
        "const KnownCartridge KNOWN_CARTRIDGES[] = {",
    ]
    for c in cartridges:
        fields = [cxx_string(c[k]) for k in ("name", "title", "year", "publisher")]
        fields += [str(c["size"]), "0x" + c["crc"], cxx_string(c["sha1"])]
        lines.append("    {" + ", ".join(fields) + "},")
    lines += [
        "};",
        "// clang-format on",
        "",
        "const std::size_t KNOWN_CARTRIDGE_COUNT = sizeof KNOWN_CARTRIDGES / sizeof KNOWN_CARTRIDGES[0];",
        "",
        "} // namespace banksmith",
        "",
    ]
    return "\n".join(lines)


def write_atomically(path, text):
    folder = os.path.dirname(os.path.abspath(path))
    fd, temporary = tempfile.mkstemp(prefix=".known-cartridges-", dir=folder)
    try:
        with os.fdopen(fd, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--list", default=DEFAULT_LIST, help="MAME's gx4000.xml")
    parser.add_argument("--output", default=DEFAULT_OUTPUT, help="the C++ table to write")
    parser.add_argument("--mame-version",
                        help="where the list comes from, such as 'MAME 0.251'; by default "
                             "the version of the Debian package that installed it")
    args = parser.parse_args()
    try:
        description, cartridges = read_cartridges(args.list)
        version = args.mame_version or package_version(args.list)
        if not version:
            raise Refused("no Debian package owns the list: say its version with --mame-version")
    except Refused as e:
        print(f"make-known-cartridges: {args.list}: {e}; no table written", file=sys.stderr)
        return 1
    try:
        write_atomically(args.output, table_source(args.list, description, version, cartridges))
    except OSError as e:
        print(f"make-known-cartridges: cannot write {args.output}: {e.strerror}", file=sys.stderr)
        return 1
    print(f"make-known-cartridges: {len(cartridges)} cartridges written to {args.output}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
