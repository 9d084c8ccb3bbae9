#!/usr/bin/env bash
# Builds everything and runs every test, the web page's in Chromium among them when emscripten and
# Chromium are installed (scripts/setup.sh --web). With --sanitize, builds and tests under
# AddressSanitizer and UndefinedBehaviorSanitizer instead. Warnings, prettier's and eslint's
# complaints about the page's scripts, and C++ that clang-format would change, are fatal when CI is
# set; then clang-tidy runs too (scripts/check_tidy.sh).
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
    status=0
    ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)" \
        --output-junit ctest.xml || status=$?
    scripts/skip_reasons.py build-sanitize/ctest.xml
    exit $status
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLOTTERY_WERROR=$werror >/dev/null
cmake --build build
# The page's scripts through prettier and eslint: like the C++'s warnings, fatal when CI is set.
if ! tests/web/lint.sh && [[ -n "${CI:-}" ]]; then
    echo "test: prettier or eslint complained about the page's scripts (tests/web/lint.sh)" >&2
    exit 1
fi
# The C++ as clang-format writes it, fatal when CI is set; and, in CI only (it takes a minute or
# two on 2 cores), clang-tidy's checks over src/.
if ! scripts/check_format.sh && [[ -n "${CI:-}" ]]; then
    exit 1
fi
if [[ -n "${CI:-}" ]]; then
    scripts/check_tidy.sh build
fi
# The web page, for its browser tests (which skip, saying why, when the site is not built).
if ! command -v em++ >/dev/null; then
    echo "test: the web page is not built: em++ is missing (scripts/setup.sh --web installs it)"
elif [[ ! -x /usr/bin/chromium ]]; then
    echo "test: the web page is not built: Chromium is missing (scripts/setup.sh --web installs it)"
elif ! command -v rsvg-convert >/dev/null; then
    echo "test: the web page is not built: rsvg-convert is missing (scripts/setup.sh --web installs it)"
else
    scripts/build_web.sh
fi
status=0
ctest --test-dir build --output-on-failure -j "$(nproc)" --output-junit ctest.xml || status=$?
# Each skipped test, with the reason it gave.
scripts/skip_reasons.py build/ctest.xml
exit $status
