#!/usr/bin/env bash
# Builds the Windows programs (lotteryROI1a.exe, lotteryStudy.exe) in build-windows with mingw-w64,
# quietly unless the build fails; warnings are fatal when CI is set. The wine checks call it.
# Exits 77 (skipped) when mingw-w64 or wine is missing.
set -uo pipefail
cd "$(dirname "$0")/.."

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null; then
    echo "SKIPPED: the Windows check needs mingw-w64 (its posix thread model) and wine" \
        "(scripts/setup.sh --windows)"
    exit 77
fi

werror=OFF
[[ -n "${CI:-}" ]] && werror=ON
build=build-windows
log=$(mktemp)
trap 'rm -f "$log"' EXIT
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DLOTTERY_WERROR=$werror >"$log" 2>&1 || { cat "$log"; exit 1; }
cmake --build "$build" >"$log" 2>&1 || { cat "$log"; exit 1; }
