#!/usr/bin/env python3
"""Writes, or with --check compares, the parts of the reference that
banksmith-cli's own tables give, so that the texts cannot drift from the
program:

- in the man page cli/banksmith-cli.1, each part between the marks
  '.\\" BEGIN written by ...: NAME' and '.\\" END ...: NAME', as
  'banksmith-cli --man' prints them (the synopsis, the options, the exit
  statuses), and the version on its .TH line, as --version prints it;
- in docs/exit-status.md, the list between its marks, from the exit statuses
  that 'banksmith-cli --help' prints.

  scripts/write-reference.py --cli build/cli/banksmith-cli
  scripts/write-reference.py --cli build/cli/banksmith-cli --check
"""
import argparse
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
PAGE = ROOT / "cli" / "banksmith-cli.1"
EXIT_STATUS_DOC = ROOT / "docs" / "exit-status.md"
PAGE_MARK = re.compile(r"^\.\\\" (BEGIN|END) written by 'banksmith-cli --man': (.+)$", re.M)
DOC_BEGIN = "<!-- BEGIN written by scripts/write-reference.py from banksmith-cli --help -->\n"
DOC_END = "<!-- END written by scripts/write-reference.py -->\n"


def run(cli, *args):
    return subprocess.run([cli, *args], check=True, capture_output=True, text=True).stdout


def page_parts(text):
    """{name: the part, its marks included} of a text with marked parts."""
    parts = {}
    begins = {}
    for mark in PAGE_MARK.finditer(text):
        kind, name = mark.group(1), mark.group(2)
        if kind == "BEGIN":
            begins[name] = mark.start()
        elif name in begins:
            parts[name] = text[begins.pop(name) : mark.end() + 1]
    return parts


def with_page_parts(page, generated, version):
    wanted = page_parts(generated)
    have = page_parts(page)
    missing = sorted(set(wanted) - set(have))
    if missing:
        sys.exit(f"{PAGE}: no marks around {', '.join(missing)}")
    for name, part in wanted.items():
        page = page.replace(have[name], part)
    return re.sub(r'^(\.TH \S+ \S+ "[^"]*" )"Banksmith [^"]*"', rf'\1"Banksmith {version}"', page,
                  count=1, flags=re.M)


def exit_statuses(help_text):
    """[(status, meaning)] and the note after them, from --help's list."""
    block = help_text.split("Exit status:\n", 1)[1]
    entries = []
    note = []
    for line in block.splitlines():
        entry = re.match(r"^  (\d+) +(.*)$", line)
        if entry:
            entries.append([entry.group(1), entry.group(2)])
        elif line.startswith("     ") and entries and not note:
            entries[-1][1] += " " + line.strip()
        elif line.strip():
            note.append(line.strip())
    return entries, " ".join(note)


def with_exit_statuses(doc, help_text):
    entries, note = exit_statuses(help_text)
    listed = "".join(f"- **{status}**: {meaning}\n" for status, meaning in entries)
    part = DOC_BEGIN + listed + "\n" + note + "\n" + DOC_END
    begin, end = doc.find(DOC_BEGIN), doc.find(DOC_END)
    if begin < 0 or end < begin:
        sys.exit(f"{EXIT_STATUS_DOC}: no marks around the list")
    return doc[:begin] + part + doc[end + len(DOC_END) :]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cli", required=True, help="the banksmith-cli built from this tree")
    parser.add_argument("--check", action="store_true", help="change nothing; fail on a difference")
    args = parser.parse_args()

    version = run(args.cli, "--version").split()[-1]
    files = {
        PAGE: lambda text: with_page_parts(text, run(args.cli, "--man"), version),
        EXIT_STATUS_DOC: lambda text: with_exit_statuses(text, run(args.cli, "--help")),
    }
    stale = []
    for path, write in files.items():
        text = path.read_text(encoding="utf-8")
        written = write(text)
        if written == text:
            continue
        if args.check:
            stale.append(path)
        else:
            path.write_text(written, encoding="utf-8")
            print(f"wrote {path.relative_to(ROOT)}")
    if stale:
        names = ", ".join(str(path.relative_to(ROOT)) for path in stale)
        sys.exit(f"{names}: not what the program says; run scripts/write-reference.py --cli "
                 f"{args.cli}")


if __name__ == "__main__":
    main()
