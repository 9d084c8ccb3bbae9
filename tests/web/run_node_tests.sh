#!/usr/bin/env bash
# Runs the page's scripts' tests in node: by default format.test.mjs, its own formatting against
# the engine's. Usage: tests/web/run_node_tests.sh ENGINE_TEXTS [TEST.mjs...], ENGINE_TEXTS being
# the built engine_texts program, or - for tests that do not run it.
# Exits 77, saying why, when node is missing (scripts/setup.sh --web installs it).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
command -v node >/dev/null || { echo "node tests skipped: node is missing (scripts/setup.sh --web installs it)"; exit 77; }
cd "$here"
engineTexts="$1"
shift
ENGINE_TEXTS="$engineTexts" node --test "${@:-format.test.mjs}"
