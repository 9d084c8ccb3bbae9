#!/usr/bin/env bash
# The exact engine in WebAssembly against the native build: tests/engine/exact/law_digest.cpp
# prints a digest of every bit the engine computes for a few games and tickets (each method's laws,
# whole laws of runs, the exact odds); built with em++ beside the web page's engine and run under
# node, it must print the very lines the native build prints.
#
# Usage: scripts/law_digest_wasm.sh NATIVE_DIGEST [--build DIR]
#   NATIVE_DIGEST  the native build's law_digest
#   --build D      the emscripten build to add it to (default build-web/cmake, the page's)
# Exits 0 when the digests agree, 1 when they differ, 77 when em++ or node is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

native=$(realpath "$1")
shift
build=build-web/cmake
while [[ $# -gt 0 ]]; do
    case "$1" in
    --build) build="$2"; shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
    shift
done

if ! command -v em++ >/dev/null || ! command -v emcmake >/dev/null || ! command -v node >/dev/null; then
    echo "SKIPPED: em++ or node is missing (scripts/setup.sh --web installs them)"
    exit 77
fi
# emscripten's optimiser needs acorn, which Debian keeps here.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
werror=OFF
[[ -n "${CI:-}" ]] && werror=ON
log=$(mktemp)
trap 'rm -f "$log"' EXIT
emcmake cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLOTTERY_TESTS=OFF \
    -DLOTTERY_BENCHMARKS=OFF -DLOTTERY_WERROR=$werror >"$log" 2>&1 || { cat "$log"; exit 1; }
cmake --build "$build" -j 2 --target law_digest >"$log" 2>&1 || { cat "$log"; exit 1; }

"$native" >"$log"
echo "native:"
cat "$log"
# node 20 fetches a module's .wasm file unless told not to; a single file needs none anyway.
if node --no-experimental-fetch "$build/law_digest.js" | cmp -s - "$log"; then
    echo "WebAssembly under node $(node --version): the same digests"
else
    echo "WebAssembly under node $(node --version) differs:"
    node --no-experimental-fetch "$build/law_digest.js" | diff - "$log"
    exit 1
fi
