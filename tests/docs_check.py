#!/usr/bin/env python3
"""Reads the documentation against the tree, so that it cannot drift silently.

- docs/architecture.md: every path it names exists, and every folder under
  core/, inspect/, cli/, web/ and app/ is named in it;
- README.md and docs/*.md: every relative link reaches a file, and every
  #anchor a heading of that file;
- with --links-only, the links alone: a package's documentation folder;
- with --cli: every option that `banksmith-cli COMMAND --help` lists stands
  in that command's synopsis in docs/commands.md.

Prints one line per fault and exits 1 if there is any.
"""
import argparse
import os
import re
import subprocess
import sys
from pathlib import Path

ROOTS = ("core", "inspect", "cli", "web", "app")
TOP_FOLDERS = ROOTS + ("tests", "fuzz", "bench", "cmake", "packaging", "scripts", "res", "docs")
SOURCE_SUFFIXES = {".h", ".cpp", ".js", ".mjs", ".ts", ".html", ".css", ".cmake", ".py", ".sh",
                   ".md", ".in", ".rc", ".1", ".txt"}

CODE_SPAN = re.compile(r"`([^`\n]+)`")
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s*(```|~~~)")
PATH_LIKE = re.compile(r"^[\w.+*-]+(/[\w.+*-]+)*/?$")
TREE_PATH = re.compile(r"(?<![\w./-])((?:%s)/[\w./+*-]*)" % "|".join(TOP_FOLDERS))


def without_fences(text):
    """The text with its fenced blocks blanked, lines kept."""
    lines, inside = [], False
    for line in text.splitlines():
        if FENCE.match(line):
            inside = not inside
            lines.append("")
        else:
            lines.append("" if inside else line)
    return "\n".join(lines)


def tree_file_names(root):
    """The names of the files of the tree, build folders and node_modules aside."""
    names = set()
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = [d for d in subfolders
                         if not d.startswith((".", "build")) and d != "node_modules"]
        names.update(files)
    return names


def check_architecture(root, faults):
    page = root / "docs" / "architecture.md"
    text = page.read_text(encoding="utf-8")
    names = tree_file_names(root)

    def exists(path):
        path = path.rstrip("/")
        return any(root.glob(path)) if "*" in path else (root / path).exists()

    # Paths in code spans: with a folder, from the project's root; a bare file
    # name, somewhere in the tree.
    for span in CODE_SPAN.findall(without_fences(text)):
        for quoted in re.findall(r'"([^"]+)"', span) or [span]:
            if not PATH_LIKE.match(quoted):
                continue
            if "/" in quoted:
                if quoted.split("/")[0] in TOP_FOLDERS and not exists(quoted):
                    faults.append(f"docs/architecture.md names {quoted}, which is not in the tree")
            elif Path(quoted).suffix in SOURCE_SUFFIXES and quoted not in names:
                faults.append(f"docs/architecture.md names `{quoted}`, which no file of the tree is called")

    # Paths anywhere else, the diagram included.
    for path in TREE_PATH.findall(text):
        path = path.rstrip(".,;:")
        if not exists(path):
            faults.append(f"docs/architecture.md names {path}, which is not in the tree")

    for top in ROOTS:
        for folder in [root / top] + sorted(p for p in (root / top).rglob("*") if p.is_dir()):
            relative = folder.relative_to(root).as_posix()
            if not re.search(r"(?<![\w/-])%s(/|\b)" % re.escape(relative), text):
                faults.append(f"docs/architecture.md does not name the folder {relative}/")


def slug(heading):
    """The anchor GitHub gives a heading."""
    heading = re.sub(r"`|\*\*|\[([^\]]*)\]\([^)]*\)", lambda m: m.group(1) or "", heading)
    heading = heading.strip().lower()
    heading = re.sub(r"[^\w\- ]", "", heading)
    return heading.replace(" ", "-")


def anchors(page):
    found, counts = set(), {}
    for line in without_fences(page.read_text(encoding="utf-8")).splitlines():
        match = HEADING.match(line)
        if match:
            base = slug(match.group(2))
            n = counts.get(base, 0)
            counts[base] = n + 1
            found.add(base if n == 0 else f"{base}-{n}")
    return found


def check_links(root, faults):
    pages = [root / "README.md"] + sorted((root / "docs").glob("*.md"))
    for page in pages:
        shown = page.relative_to(root).as_posix()
        for target in LINK.findall(without_fences(page.read_text(encoding="utf-8"))):
            if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                continue
            path, _, anchor = target.partition("#")
            reached = (page.parent / path).resolve() if path else page
            if not reached.exists():
                faults.append(f"{shown}: the link {target} reaches no file")
            elif anchor and reached.suffix == ".md" and anchor not in anchors(reached):
                faults.append(f"{shown}: the link {target} reaches no heading of {reached.name}")


def check_synopsis(root, cli, faults):
    text = (root / "docs" / "commands.md").read_text(encoding="utf-8")
    listed = subprocess.run([cli, "--help"], capture_output=True, text=True).stdout
    # The "Commands:" list: each command at the start of an indented line.
    section = listed.split("\nCommands:\n", 1)[1] if "\nCommands:\n" in listed else ""
    commands = re.findall(r"^  ([a-z0-9]+)\b", section.split("\n\n", 1)[0], re.M)
    if not commands:
        faults.append(f"{cli} --help lists no commands")
        return
    for command in commands:
        synopsis = " ".join(re.findall(r"^banksmith-cli %s\b.*$" % re.escape(command), text, re.M))
        if not synopsis:
            faults.append(f"docs/commands.md has no synopsis line for {command}")
            continue
        help_text = subprocess.run([cli, command, "--help"], capture_output=True, text=True).stdout
        options = help_text.partition("\nOptions:\n")[2]
        options = re.split(r"^\S", options, maxsplit=1, flags=re.M)[0]
        for short, option in re.findall(r"^\s+(?:(-\w),)?(--[\w-]+)", options, re.M):
            named = [option] + ([short] if short else [])
            if option != "--help" and not any(re.search(r"(?<![\w-])%s\b" % re.escape(n), synopsis)
                                              for n in named):
                faults.append(f"docs/commands.md: the synopsis of {command} lacks {option}, "
                              f"which `banksmith-cli {command} --help` lists")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent)
    parser.add_argument("--cli", help="banksmith-cli, to read the synopsis against its --help")
    parser.add_argument("--links-only", action="store_true",
                        help="only the links: for the documentation as a package lays it out")
    args = parser.parse_args()
    faults = []
    if not args.links_only:
        check_architecture(args.root, faults)
    check_links(args.root, faults)
    if args.cli:
        check_synopsis(args.root, args.cli, faults)
    for fault in dict.fromkeys(faults):
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
