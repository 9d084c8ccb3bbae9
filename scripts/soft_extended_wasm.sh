#!/usr/bin/env bash
# SoftExtended in WebAssembly against the x87: builds tests/engine/exact/soft_extended_digest.cpp natively
# with long double (the x87 itself, the reference) and with SoftExtended, and with em++ for
# WebAssembly, runs the WebAssembly build under node and compares the digests of every group of
# operations. With --bench, also times bench/engine/soft_extended_bench.cpp natively and under node.
#
# Usage: scripts/soft_extended_wasm.sh [--bench] [--scale N] [--build DIR]
#   --scale N  multiplies the digest's operand counts (default 8: about 6 million operands for
#              each arithmetic operation)
#   --build D  where to build (default build-wasm-engine)
# Exits 0 when the digests agree, 1 when they differ, 77 when em++ or node is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

bench=false
scale=8
build=build-wasm-engine
while [[ $# -gt 0 ]]; do
    case "$1" in
    --bench) bench=true ;;
    --scale) scale="$2"; shift ;;
    --build) build="$2"; shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
    shift
done

if ! command -v em++ >/dev/null || ! command -v node >/dev/null; then
    echo "em++ or node is missing (apt-get install emscripten node-acorn nodejs): skipped"
    exit 77
fi
# emscripten's optimiser needs acorn, which Debian keeps here.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
# node 20 fetches a module's .wasm file unless told not to; single-file builds need no file anyway.
node_run() { node --no-experimental-fetch "$@"; }

mkdir -p "$build"
warnings=(-Wall -Wextra -Wpedantic -Werror)
native=(g++ -std=c++20 -O2 -ffp-contract=off "${warnings[@]}" -Isrc -Itests/engine/exact)
wasm=(em++ -std=c++20 -O3 -ffp-contract=off "${warnings[@]}" -Isrc -Itests/engine/exact -sSINGLE_FILE -sENVIRONMENT=node)

digest=tests/engine/exact/soft_extended_digest.cpp
"${native[@]}" -DDIGEST_WITH_LONG_DOUBLE "$digest" -o "$build/digest_x87" &
"${native[@]}" "$digest" -o "$build/digest_native" &
"${native[@]}" -DLOTTERY_SOFT_EXTENDED_PORTABLE "$digest" -o "$build/digest_portable" &
wait
"${wasm[@]}" "$digest" -o "$build/digest.js"

"$build/digest_x87" "$scale" >"$build/digest_x87.txt"
"$build/digest_native" "$scale" >"$build/digest_native.txt"
"$build/digest_portable" "$scale" >"$build/digest_portable.txt"
node_run "$build/digest.js" "$scale" >"$build/digest_wasm.txt"

echo "Reference: $(head -n 1 "$build/digest_x87.txt")"
cat "$build/digest_x87.txt" | tail -n +2
status=0
for candidate in native portable wasm; do
    if diff <(tail -n +2 "$build/digest_x87.txt") <(tail -n +2 "$build/digest_$candidate.txt") >/dev/null; then
        echo "$candidate ($(head -n 1 "$build/digest_$candidate.txt")): the same digests"
    else
        echo "$candidate ($(head -n 1 "$build/digest_$candidate.txt")): DIFFERENT digests:"
        diff <(tail -n +2 "$build/digest_x87.txt") <(tail -n +2 "$build/digest_$candidate.txt") || true
        status=1
    fi
done

if $bench; then
    source=bench/engine/soft_extended_bench.cpp
    "${native[@]}" "$source" -o "$build/bench_native"
    "${wasm[@]}" "$source" -o "$build/bench.js"
    echo
    echo "Native (g++ -O2):"
    "$build/bench_native"
    echo "WebAssembly (em++ -O3, node $(node --version)):"
    node_run "$build/bench.js"
fi
exit $status
