#!/usr/bin/env bash
# Builds lotteryROI1a.exe with mingw-w64 and runs it under wine, as a Windows console would:
# status 0, the report (or the refusal) in the exact Big5 bytes and format, then the command
# interpreter's pause prompt. The report must be the one the Microsoft runtime's rand gives for a
# second within the run, which shows the run follows the simulator's algorithm exactly.
# usage: check_windows.sh REPORT_TOOL   (REPORT_TOOL is the host build's microsoft_rand_report)
# Exits 77 (skipped) when mingw-w64 or wine is missing.
set -uo pipefail
cd "$(dirname "$0")/.."
report_tool=$1

scripts/build_windows.sh || exit $?
exe=build-windows/lotteryROI1a.exe

fail() { echo "FAILED: $*"; exit 1; }

if x86_64-w64-mingw32-objdump -p "$exe" | grep "DLL Name" | grep -viqE "kernel32|msvcrt"; then
    fail "lotteryROI1a.exe needs a DLL that Windows does not ship"
fi

prefix=$(mktemp -d)
export WINEPREFIX=$prefix WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null; rm -rf "$prefix"' EXIT
first_second=$(date +%s)
timeout 300 wine "$exe" </dev/null >"$prefix/out" 2>"$prefix/err"
status=$?
last_second=$(date +%s)
[[ $status -eq 0 ]] || fail "exit status $status; stderr: $(cat "$prefix/err")"

# Line ends are CRLF in the Windows runtime's text mode.
tr -d '\r' <"$prefix/out" >"$prefix/lines"
tally='^\xC0\x59\xBC\xFA:[0-9]+,\xB6\x4C\xBC\xFA:[0-9]+,\xB0\xD1\xBC\xFA:[0-9]+,\xB8\x76\xBC\xFA:[0-9]+,\xA5\xEE\xBC\xFA:[0-9]+,\xB3\xB0\xBC\xFA:[0-9]+,\xAC\x6D\xBC\xFA:[0-9]+,\xB4\xB6\xBC\xFA:[0-9]+$'
returns='^Total returns = [0-9]+ \(out of 300000 investments\) ROI=[0-9]+\.[0-9]{2}%$'
refusal='The fixed prize table cannot be used with this set of random data.'
if head -n 1 "$prefix/lines" | LC_ALL=C grep -qP "$tally"; then
    sed -n 2p "$prefix/lines" | LC_ALL=C grep -qP "$returns" || fail "the second line is not the returns line"
    report_lines=2
elif [[ "$(head -n 1 "$prefix/lines")" == "$refusal" ]]; then
    report_lines=1
else
    fail "the first line is neither the tally nor the refusal: $(head -n 1 "$prefix/lines" | od -c | head -3)"
fi
sed -n "$((report_lines + 1))p" "$prefix/lines" | grep -q "^Press any key to continue" ||
    fail "the pause prompt does not follow the report"

head -n "$report_lines" "$prefix/lines" >"$prefix/report"
for ((second = first_second - 1; second <= last_second + 1; ++second)); do
    if cmp -s "$prefix/report" <("$report_tool" "$second"); then
        echo "PASSED: lotteryROI1a.exe under wine printed the run seeded at second $second:"
        iconv -f BIG5 -t UTF-8 "$prefix/report"
        exit 0
    fi
done
fail "the report is not the run that the Microsoft runtime's rand gives for any second from $first_second to $last_second"
