#!/usr/bin/env bash
# The page's scripts, style and markup, and their tests, through prettier (--check) and eslint, as
# tests/web/package.json pins them. Exits 1 when either complains; 0, saying why, when they are
# not installed (scripts/setup.sh --web installs them).
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=tests/web/node_modules/.bin
if [[ ! -x $bin/prettier || ! -x $bin/eslint ]]; then
    echo "lint: the page's scripts are not checked: prettier and eslint are missing (scripts/setup.sh --web installs them)"
    exit 0
fi
status=0
"$bin/prettier" --config tests/web/prettier.config.json --check --log-level warn \
    'web/*.{js,css,html,json}' 'tests/web/*.{js,mjs,json}' '!tests/web/package-lock.json' || status=1
"$bin/eslint" --config tests/web/eslint.config.mjs web tests/web || status=1
exit $status
