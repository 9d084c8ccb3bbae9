#!/usr/bin/env bash
# Checks that every C++ file under src/, tests/ and bench/ is as clang-format 14 writes it with the
# project's .clang-format, and names each one that is not (exit 1). With --fix, formats them.
set -euo pipefail
cd "$(dirname "$0")/.."
format=clang-format-14
command -v $format >/dev/null || {
    echo "format: $format is missing (scripts/setup.sh installs it)" >&2
    exit 1
}
mapfile -t files < <(find src tests bench -name node_modules -prune -o \
    \( -name '*.cpp' -o -name '*.h' \) -type f -print | sort)
if [[ "${1:-}" == "--fix" ]]; then
    $format -i "${files[@]}"
    exit 0
fi
unformatted=()
for file in "${files[@]}"; do
    $format "$file" | cmp -s - "$file" || unformatted+=("$file")
done
if [[ ${#unformatted[@]} -gt 0 ]]; then
    echo "format: ${#unformatted[@]} C++ files differ from $format" \
        "(scripts/check_format.sh --fix formats them):" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    exit 1
fi
echo "format: ${#files[@]} C++ files are as $format writes them"
