#!/usr/bin/env python3
"""Runs tests/docs_check.py on small trees, each with one fault or none, and
checks that it finds exactly the faults planted."""
import stat
import subprocess
import sys
import tempfile
from pathlib import Path

CHECK = Path(__file__).resolve().parent / "docs_check.py"

ARCHITECTURE = """# Layout
core/, inspect/, inspect/reading/, cli/, web/, app/ and app/framework/.
`core/cartridge_image.h` and `inspect/reading/record_walk.h`: `#include "core/cartridge_image.h"`.
`record_walk.h`
"""

# A stand-in for banksmith-cli: its --help, and each command's.
FAKE_CLI = """#!/bin/sh
case "$1" in
  --help) printf 'Usage: banksmith-cli COMMAND [ARGUMENT...]\\n\\nCommands:\\n  trim   keep banks\\n  id     name it\\n';;
  trim) printf 'Usage: trim\\n\\nOptions:\\n  -h,--help  help\\n  --banks N  keep N\\n  --in-place  in place\\n\\nExit status:\\n  2  a --dat file\\n';;
  id) printf 'Options:\\n  -h,--help  help\\n  -o,--output-dir DIR  folder\\n';;
esac
"""

COMMANDS = """# Commands
## Synopsis
```sh
banksmith-cli trim [--banks N] INPUT OUTPUT
banksmith-cli trim --in-place FILE ...
banksmith-cli id -o DIR FILE ...
```
## trim
"""

BASE = {
    "core/cartridge_image.h": "",
    "inspect/reading/record_walk.h": "",
    "cli/main.cpp": "",
    "web/page.js": "",
    "app/framework/wnd.h": "",
    "docs/architecture.md": ARCHITECTURE,
    "docs/commands.md": COMMANDS,
    "README.md": "[the commands](docs/commands.md#trim) [a picture](docs/shot.png)\n",
    "docs/shot.png": "",
}

# name, changes to BASE (None removes a file), the faults expected, in part.
CASES = [
    ("a true tree", {}, []),
    ("a path that is gone", {"docs/architecture.md": ARCHITECTURE + "`inspect/naming/old.h`\n"},
     ["names inspect/naming/old.h, which is not in the tree"]),
    ("a path in the diagram that is gone", {"docs/architecture.md": ARCHITECTURE + "```\n  inspect/naming/\n```\n"},
     ["names inspect/naming/, which is not in the tree"]),
    ("a file name no file has", {"docs/architecture.md": ARCHITECTURE + "`cpr_info.cpp`\n"},
     ["names `cpr_info.cpp`, which no file of the tree is called"]),
    ("a glob that matches", {"docs/architecture.md": ARCHITECTURE + "`inspect/reading/*.h`\n"}, []),
    ("a folder not named", {"inspect/media/chip_image.h": ""},
     ["does not name the folder inspect/media/"]),
    ("a link to no file", {"README.md": "[gone](docs/json.md)\n"},
     ["README.md: the link docs/json.md reaches no file"]),
    ("a link to no heading", {"README.md": "[gone](docs/commands.md#fix)\n"},
     ["README.md: the link docs/commands.md#fix reaches no heading of commands.md"]),
    ("a heading of its own page", {"docs/commands.md": COMMANDS + "[up](#synopsis)\n"}, []),
    ("a link in a code block is not read", {"README.md": "```\n[x](nowhere.md)\n```\n"}, []),
    ("an option the synopsis lacks", {"docs/commands.md": COMMANDS.replace(" [--banks N]", "")},
     ["the synopsis of trim lacks --banks"]),
    ("a command with no synopsis", {"docs/commands.md": COMMANDS.replace("banksmith-cli id -o DIR FILE ...\n", "")},
     ["has no synopsis line for id"]),
]


def run(files):
    with tempfile.TemporaryDirectory() as folder:
        root = Path(folder)
        for name, text in files.items():
            if text is not None:
                (root / name).parent.mkdir(parents=True, exist_ok=True)
                (root / name).write_text(text, encoding="utf-8")
        cli = root / "fake-cli"
        cli.write_text(FAKE_CLI)
        cli.chmod(cli.stat().st_mode | stat.S_IEXEC)
        done = subprocess.run([sys.executable, str(CHECK), "--root", str(root), "--cli", str(cli)],
                              capture_output=True, text=True)
        return done.returncode, done.stdout.splitlines()


def main():
    failures = 0
    for name, changes, expected in CASES:
        status, faults = run({**BASE, **changes})
        found_all = all(any(part in fault for fault in faults) for part in expected)
        if status != (1 if expected else 0) or not found_all or len(faults) != len(expected):
            failures += 1
            print(f"FAIL {name}: exit {status}, expected {expected}, found {faults}")
    print(f"{len(CASES) - failures} of {len(CASES)} cases pass")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
