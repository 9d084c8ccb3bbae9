#!/usr/bin/env bash
# Runs the page's scripts' tests in node (format.test.mjs): its own formatting against the
# engine's. Usage: tests/web/run_node_tests.sh ENGINE_TEXTS
# Exits 77, saying why, when node is missing (scripts/setup.sh --web installs it).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
command -v node >/dev/null || { echo "node tests skipped: node is missing (scripts/setup.sh --web installs it)"; exit 77; }
cd "$here"
ENGINE_TEXTS="$1" node --test format.test.mjs
