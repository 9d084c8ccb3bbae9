#!/usr/bin/env bash
# Builds the study's web page into build-web/site/: the engine compiled to WebAssembly by
# Debian's emscripten, and the page's static files beside it, with its manifest, its icons drawn
# by rsvg-convert from web/icon.svg, and its service worker stamped with the site's files and
# version. Nothing is fetched: the site loads only its own files, from any static file server.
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
if ! command -v rsvg-convert >/dev/null; then
    echo "build_web: rsvg-convert is missing: scripts/setup.sh --web installs it (librsvg2-bin)" >&2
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
cp web/index.html web/*.js web/*.css web/manifest.webmanifest web/icon.svg "$site/"
# The sizes an installed page's icon is asked for.
for size in 192 512; do
    rsvg-convert -w $size -h $size web/icon.svg -o "$site/icon-$size.png"
done
# Last: the version is a hash of every other file.
scripts/stamp_web_site.sh "$site" >/dev/null
echo "build_web: the site is in $site"
