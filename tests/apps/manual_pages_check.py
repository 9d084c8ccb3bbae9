#!/usr/bin/env python3
"""The programs' manual pages, as the build writes them.

render PAGE...: man renders each page without a warning (groff's warnings on, in a UTF-8 and in
the C locale), with its NAME and SYNOPSIS.
options LOTTERY_STUDY PAGE: every option that `lotteryStudy --help` lists has its entry under
OPTIONS, and every entry there is an option --help lists: a new option without its manual entry,
or an entry left for an option that went, fails.

Exits 77, saying why, when man is missing (scripts/setup.sh installs man-db).
"""
import os
import re
import shutil
import subprocess
import sys


def render(pages):
    if shutil.which("man") is None:
        print("manual pages not rendered: man is missing (scripts/setup.sh installs man-db)")
        sys.exit(77)
    failures = []
    for page in pages:
        for locale in ("C.UTF-8", "C"):
            environment = dict(os.environ, MANWIDTH="80", LC_ALL=locale)
            result = subprocess.run(["man", "--warnings=w", "-l", page], env=environment,
                                    capture_output=True, text=True, errors="replace")
            if result.returncode != 0 or result.stderr:
                failures.append(f"{page} ({locale}): status {result.returncode}: {result.stderr}")
            elif not re.search(r"^NAME\n.*^SYNOPSIS\n", result.stdout, re.M | re.S):
                failures.append(f"{page} ({locale}): no NAME and SYNOPSIS in\n{result.stdout}")
    return failures


# The options in --help's first column ("  -h,--help", "  --runs INT=100000 ..."), and in the
# roff source, where a minus is \- ("\-h", "\-\-tax\-free").
HELP_LINE = re.compile(r"^\s+((?:-\w,)?--[\w-]+)")
ROFF_OPTION = re.compile(r"\\-(\\-)?\w+(?:\\-\w+)*")


def options(study, page):
    help_text = subprocess.run([study, "--help"], capture_output=True, text=True, check=True).stdout
    listed = set()
    for line in help_text.splitlines():
        match = HELP_LINE.match(line)
        if match:
            listed.update(match.group(1).split(","))
    if len(listed) < 2:
        return [f"no options found in --help:\n{help_text}"]
    # The entries: the tag line after each .TP of the OPTIONS section.
    with open(page, encoding="utf-8") as file:
        lines = file.read().splitlines()
    start = lines.index(".SH OPTIONS") + 1
    end = next(at for at in range(start, len(lines)) if lines[at].startswith(".SH "))
    documented = set()
    for at in range(start, end - 1):
        if lines[at] == ".TP":
            tag = lines[at + 1]
            documented.update(m.group(0).replace("\\-", "-") for m in ROFF_OPTION.finditer(tag))
    failures = [f"--help lists {name}, which {page} does not document under OPTIONS"
                for name in sorted(listed - documented)]
    failures += [f"{page} documents {name}, which --help does not list"
                 for name in sorted(documented - listed)]
    return failures


mode = sys.argv[1]
problems = render(sys.argv[2:]) if mode == "render" else options(*sys.argv[2:4])
for problem in problems:
    print(f"FAILED: {problem}")
sys.exit(1 if problems else 0)
