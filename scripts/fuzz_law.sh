#!/usr/bin/env bash
# Holds the exact law of a run's return against its references (every tally enumerated in exact
# integers for a few tickets, an FFT for up to 10^4) over COUNT random games (default 1000) from
# SEED (default 20240601, the suite's), in the Release build. Every game that fails is printed as
# a game file, the tickets and what failed as comments before it: keep it in
# tests/engine/exact/law_games/ and add it to keptGames in law_against_references_test.cpp.
# A summary goes to stderr; the status is 1 when some game fails.
# Usage: scripts/fuzz_law.sh [COUNT] [SEED]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target fuzz_law -j 2 >&2
exec build/tests/engine/exact/fuzz_law "${1:-1000}" "${2:-20240601}"
