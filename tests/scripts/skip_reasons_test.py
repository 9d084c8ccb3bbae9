#!/usr/bin/env python3
"""scripts/skip_reasons.py on a JUnit file as ctest writes it: a GoogleTest skip gives its
GTEST_SKIP() message, a script that exits 77 its own line, a test that ran is not listed."""
import pathlib
import subprocess
import sys
import tempfile

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "skip_reasons.py"

JUNIT = """<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="Linux" tests="3" failures="0" disabled="0" skipped="2">
  <testcase name="Files.Small" classname="Files.Small" time="0.02" status="notrun">
    <skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
    <system-out>Running main() from gtest_main.cc
[ RUN      ] Files.Small
/src/files_test.cpp:12: Skipped
no room for a file
of that size
[  SKIPPED ] Files.Small (1 ms)
[  PASSED  ] 0 tests.
[  SKIPPED ] 1 test, listed below:
[  SKIPPED ] Files.Small
</system-out>
  </testcase>
  <testcase name="Page.InBrowser" classname="Page.InBrowser" time="0.01" status="notrun">
    <skipped message="SKIP_RETURN_CODE=77"/>
    <system-out>browser tests skipped: chromium is missing
</system-out>
  </testcase>
  <testcase name="Files.Large" classname="Files.Large" time="0.1" status="run">
    <system-out>[ RUN      ] Files.Large
[       OK ] Files.Large (3 ms)
</system-out>
  </testcase>
</testsuite>
"""

with tempfile.NamedTemporaryFile("w", suffix=".xml", delete=False) as junit:
    junit.write(JUNIT)
printed = subprocess.run(
    [sys.executable, str(SCRIPT), junit.name], capture_output=True, text=True, check=True
).stdout
pathlib.Path(junit.name).unlink()
expected = """test: 2 skipped:
  Files.Small: no room for a file of that size
  Page.InBrowser: browser tests skipped: chromium is missing
"""
if printed != expected:
    print(f"expected:\n{expected}printed:\n{printed}")
    sys.exit(1)
