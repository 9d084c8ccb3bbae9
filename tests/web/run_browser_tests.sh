#!/usr/bin/env bash
# Runs the browser tests of the built site (tests/web/page.test.js, or the file given) with node's
# test runner.
# Usage: tests/web/run_browser_tests.sh LOTTERY_STUDY SITE ARTIFACTS [TEST_FILE]
# Exits 77, saying why, when something they need is missing: the site (scripts/build_web.sh
# builds it, with em++), node, Chromium, or puppeteer-core (scripts/setup.sh --web installs them).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
study="$1" site="$2" artifacts="$3" tests="${4:-page.test.js}"
chromium="${CHROMIUM:-/usr/bin/chromium}"

skip() {
    echo "browser tests skipped: $1"
    exit 77
}
command -v node >/dev/null || skip "node is missing (scripts/setup.sh --web installs it)"
[[ -x "$chromium" ]] || skip "$chromium is missing (scripts/setup.sh --web installs chromium)"
[[ -d "$here/node_modules/puppeteer-core" ]] ||
    skip "puppeteer-core is missing (scripts/setup.sh --web installs it from the npm registry)"
[[ -f "$site/index.html" && -f "$site/lottery_engine.wasm" ]] ||
    skip "the site is not built in $site (scripts/build_web.sh builds it, with em++)"

mkdir -p "$artifacts"
cd "$here"
LOTTERY_STUDY="$study" LOTTERY_SITE="$site" LOTTERY_ARTIFACTS="$artifacts" CHROMIUM="$chromium" \
    node --test "$tests"
