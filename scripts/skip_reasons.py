#!/usr/bin/env python3
"""Prints each test that ctest skipped, with the reason it gave, from the JUnit file that
`ctest --output-junit` writes: a GoogleTest test's GTEST_SKIP() message (the lines between
"FILE:LINE: Skipped" and "[  SKIPPED ]"), or else the last line of its output that speaks of
skipping. Prints nothing when no test was skipped.

Usage: skip_reasons.py JUNIT_FILE
"""
import sys
import xml.etree.ElementTree as ElementTree


def reason_of(output):
    """The reason in a skipped test's output lines."""
    for at, line in enumerate(output):
        if line.endswith(": Skipped"):
            message = []
            for rest in output[at + 1 :]:
                if rest.startswith("[  SKIPPED ]"):
                    break
                message.append(rest.strip())
            if message:
                return " ".join(message)
    spoken = [line for line in output if "skip" in line.lower() and "[  SKIPPED ]" not in line]
    return (spoken or output or ["(it gave no reason)"])[-1].strip()


try:
    cases = ElementTree.parse(sys.argv[1]).getroot().iter("testcase")
except (OSError, ElementTree.ParseError) as error:
    print(f"test: no list of skipped tests ({error})")
    sys.exit(0)
skipped = []
for case in cases:
    if case.find("skipped") is None:
        continue
    output = (case.findtext("system-out") or "").strip().splitlines()
    skipped.append(f"  {case.get('name')}: {reason_of(output)}")
if skipped:
    print(f"test: {len(skipped)} skipped:")
    print("\n".join(skipped))
