#!/usr/bin/env bash
# Builds the study's web page into build-web/site/: the engine compiled to WebAssembly by
# Debian's emscripten, and the page's static files beside it. Nothing is fetched: the site loads
# only its own files, from any static file server.
#
# Usage: scripts/build_web.sh [--werror]
# Look at it with: python3 -m http.server -d build-web/site -b 127.0.0.1
set -euo pipefail
cd "$(dirname "$0")/.."

werror=OFF
[[ "${1:-}" == "--werror" || -n "${CI:-}" ]] && werror=ON
if ! command -v em++ >/dev/null || ! command -v emcmake >/dev/null; then
    echo "build_web: em++ is missing: scripts/setup.sh --web installs it" >&2
    exit 1
fi
# emscripten's optimiser needs acorn, which Debian keeps here.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

emcmake cmake -S . -B build-web/cmake -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DLOTTERY_TESTS=OFF -DLOTTERY_BENCHMARKS=OFF -DLOTTERY_WERROR=$werror >/dev/null
cmake --build build-web/cmake -j 2 --target lottery_engine

site=build-web/site
rm -rf "$site"
mkdir -p "$site"
cp build-web/cmake/src/apps/web/lottery_engine.js build-web/cmake/src/apps/web/lottery_engine.wasm \
    "$site/"
cp web/index.html web/*.js web/*.css "$site/"
echo "build_web: the site is in $site"
