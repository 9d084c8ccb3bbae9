#!/usr/bin/env bash
# Builds everything and runs every test. With --sanitize, builds and tests under AddressSanitizer
# and UndefinedBehaviorSanitizer instead. Warnings are fatal when CI is set.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

werror=OFF
[[ -n "${CI:-}" ]] && werror=ON

if [[ "${1:-}" == "--sanitize" ]]; then
    cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLOTTERY_SANITIZE=ON \
        -DLOTTERY_WERROR=$werror >/dev/null
    cmake --build build-sanitize
    # libfaketime is preloaded ahead of the sanitizer runtime in the end-to-end tests.
    ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)"
    exit
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLOTTERY_WERROR=$werror >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
