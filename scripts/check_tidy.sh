#!/usr/bin/env bash
# Runs clang-tidy 14 with the checks of .clang-tidy over src/'s sources that this machine compiles
# (not the Windows and WebAssembly ones), and the headers of src/ they include, from the build's
# compile_commands.json; prints every warning, and exits 1 if there is any. Usage:
# scripts/check_tidy.sh [BUILD]  (default build/, configured and built by scripts/test.sh: the
# generated headers must be there)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tidy=clang-tidy-14
command -v $tidy >/dev/null || {
    echo "tidy: $tidy is missing (scripts/setup.sh installs it)" >&2
    exit 1
}
[[ -f $build/compile_commands.json ]] || {
    echo "tidy: $build/compile_commands.json is missing: build first (scripts/test.sh)" >&2
    exit 1
}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
start=$SECONDS
# Each source once, on every core. The build's flags are GCC's: clang's own warnings about them,
# and -Werror, are not the checks' business.
python3 -c '
import json, os, sys
root = os.path.realpath("src") + os.sep
files = {entry["file"] for entry in json.load(open(sys.argv[1])) if entry["file"].startswith(root)}
sys.stdout.write("".join(name + "\0" for name in sorted(files)))
' "$build/compile_commands.json" >"$out/files"
count=$(tr -cd '\0' <"$out/files" | wc -c)
status=0
xargs -0 -P "$(nproc)" -I{} sh -c \
    'exec "$0" -p "$1" --quiet --extra-arg=-Wno-error "$2" \
         >"$3/$(echo "$2" | tr / _).log" 2>&1' $tidy "$build" {} "$out" <"$out/files" || status=1
if [[ $status -ne 0 ]]; then
    cat "$out"/*.log | grep -v -e '^[0-9]* warnings\? generated\.$' >&2 || true
    echo "tidy: clang-tidy found faults (above) in src/ (.clang-tidy says which checks)" >&2
    exit 1
fi
echo "tidy: $count sources of src/ pass clang-tidy ($((SECONDS - start)) s)"
