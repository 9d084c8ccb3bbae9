#!/usr/bin/env bash
# Builds lotteryStudy.exe with mingw-w64 and holds it against the Linux build under wine, in a fresh
# temporary prefix: for the same options both must exit alike, print the same stdout (line ends
# aside: the Windows runtime writes CRLF there) and write the same CSV, SVG and JSON files, byte
# for byte. The cases cover a simulation on two threads, another number of tickets, the exact
# report alone, the budgets (whose exact laws are computed on two threads), a CSV on stdout,
# files that already exist, the NUL device, and bad options (status 2, the same one line on
# stderr, nothing on stdout, no file left).
# With LINUX_DIGEST, the exact engine's digest of every bit it computes for a few games
# (law_digest) must also print the same lines on both.
# usage: check_windows_study.sh LINUX_STUDY [LINUX_DIGEST]   (the host build's programs)
# Exits 77 (skipped) when mingw-w64 or wine is missing.
set -uo pipefail
cd "$(dirname "$0")/.."
linux_study=$(realpath "$1")
linux_digest=${2:+$(realpath "$2")}

scripts/build_windows.sh || exit $?
exe=$PWD/build-windows/lotteryStudy.exe
digest_exe=$PWD/build-windows/law_digest.exe

fail() { echo "FAILED: $*"; exit 1; }

dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | sort -f | tr '\n' ' ')
[[ "${dlls,,}" == "kernel32.dll msvcrt.dll " ]] ||
    fail "lotteryStudy.exe needs DLLs beyond KERNEL32.dll and msvcrt.dll: $dlls"

scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null; rm -rf "$scratch"' EXIT
# The histogram's width comes from COLUMNS when stdout is not a terminal, on both platforms.
export COLUMNS=100
mkdir "$scratch/linux" "$scratch/windows"

# Runs one case on both platforms, each in a folder of its own, and compares what they gave.
# Files that the case names must be given as bare file names.
compare() {
    local name=$1
    shift
    rm -rf "${scratch:?}"/linux/* "${scratch:?}"/windows/*
    [[ -n "${existing:-}" ]] && for file in $existing; do
        echo "an older file, to be replaced" | tee "$scratch/linux/$file" >"$scratch/windows/$file"
    done
    (cd "$scratch/linux" && "$linux_study" "$@" >../linux.out 2>../linux.err)
    local linux_status=$?
    (cd "$scratch/windows" && timeout 300 wine "$exe" "$@" >../windows.out 2>../windows.err)
    windows_status=$?
    [[ $windows_status -eq $linux_status ]] ||
        fail "$name: status $windows_status on Windows, $linux_status on Linux; stderr: $(cat "$scratch/windows.err")"
    tr -d '\r' <"$scratch/windows.out" | cmp -s - "$scratch/linux.out" ||
        fail "$name: stdout differs: $(tr -d '\r' <"$scratch/windows.out" | diff - "$scratch/linux.out" | head -20)"
    [[ "$(ls -A "$scratch/windows")" == "$(ls -A "$scratch/linux")" ]] ||
        fail "$name: Windows left [$(ls -A "$scratch/windows" | tr '\n' ' ')], Linux [$(ls -A "$scratch/linux" | tr '\n' ' ')]"
    for file in $(ls -A "$scratch/linux"); do
        cmp -s "$scratch/windows/$file" "$scratch/linux/$file" ||
            fail "$name: $file differs: $(diff "$scratch/windows/$file" "$scratch/linux/$file" | head -20)"
    done
    # stderr ends with the elapsed time, which differs; a CSV on stdout puts the report above it.
    if [[ " $* " == *" - "* ]]; then
        cmp -s <(tr -d '\r' <"$scratch/windows.err" | grep -v '^lotteryStudy: [0-9]* runs\? in ') \
            <(grep -v '^lotteryStudy: [0-9]* runs\? in ' "$scratch/linux.err") ||
            fail "$name: the report on stderr differs"
    fi
    echo "same: $name ($(ls -A "$scratch/linux" | tr '\n' ' '))"
}

# A bad option: status 2, one line on stderr as on Linux, nothing on stdout, no file made.
refuse() {
    local name=$1
    shift
    compare "$name" "$@"
    [[ $windows_status -eq 2 ]] || fail "$name: status $windows_status, not 2"
    [[ $(grep -c '' "$scratch/windows.err") -eq 1 ]] || fail "$name: stderr is not one line"
    tr -d '\r' <"$scratch/windows.err" | cmp -s - "$scratch/linux.err" ||
        fail "$name: stderr differs: $(cat "$scratch/windows.err")"
    [[ ! -s "$scratch/windows.out" && -z "$(ls -A "$scratch/windows")" ]] ||
        fail "$name: wrote something"
}

started=$SECONDS
outputs=(--csv runs.csv --svg roi.svg --json report.json)
compare "2000 runs on 2 threads" --seed 20240501 --runs 2000 --threads 2 "${outputs[@]}"
existing="runs.csv roi.svg report.json" \
    compare "700 tickets, over older files" --seed 7 --tickets 700 --runs 2000 --threads 2 \
    "${outputs[@]}"
compare "the exact report alone" --runs 0 --json report.json
compare "the budgets" --runs 0 --budgets --threads 2 --json report.json
compare "a CSV on stdout" --seed 3 --runs 300 --csv - --json report.json

(cd "$scratch/windows" && rm -f ./* && wine "$exe" --runs 0 --json NUL >../windows.out) ||
    fail "--json NUL: status $?"
"$linux_study" --runs 0 >"$scratch/linux.out"
tr -d '\r' <"$scratch/windows.out" | cmp -s - "$scratch/linux.out" || fail "--json NUL: stdout differs"
[[ -z "$(ls -A "$scratch/windows")" ]] || fail "--json NUL left a file"
echo "same: --json NUL writes into the device"

for bad in "--runs abc" "--threads 0" "--seed banana" "--frobnicate" "--runs 0 --csv runs.csv" \
    "--runs 10 --csv same.csv --json same.csv" "--runs 10 --csv - --json -" \
    "--runs 10 --csv missing/runs.csv" "--runs 0 --json --budgets"; do
    # shellcheck disable=SC2086  # the options split on spaces
    refuse "$bad" $bad
done
if [[ -n "$linux_digest" ]]; then
    "$linux_digest" >"$scratch/linux.digest" || fail "law_digest: status $?"
    (cd "$scratch" && timeout 600 wine "$digest_exe" >windows.digest) ||
        fail "law_digest.exe: status $?"
    tr -d '\r' <"$scratch/windows.digest" | cmp -s - "$scratch/linux.digest" ||
        fail "law_digest.exe's bits differ: $(tr -d '\r' <"$scratch/windows.digest" | diff - "$scratch/linux.digest")"
    echo "same: every bit of the exact engine's laws ($(grep -c '' "$scratch/linux.digest") digests)"
fi
echo "PASSED: lotteryStudy.exe under wine matches Linux ($((SECONDS - started)) s)"
