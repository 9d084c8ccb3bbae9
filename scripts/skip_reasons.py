#!/usr/bin/env python3
"""Prints each test that ctest skipped, with the reason it gave (its output's last line), from the
JUnit file that `ctest --output-junit` writes. Prints nothing when no test was skipped.

Usage: skip_reasons.py JUNIT_FILE
"""
import sys
import xml.etree.ElementTree as ElementTree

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
    reasons = [line for line in output if "skip" in line.lower()]
    reason = (reasons or output or ["(it gave no reason)"])[-1].strip()
    skipped.append(f"  {case.get('name')}: {reason}")
if skipped:
    print(f"test: {len(skipped)} skipped:")
    print("\n".join(skipped))
