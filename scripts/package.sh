#!/usr/bin/env bash
# Makes the release's packages in build/packages/: the Debian package (cpack -G DEB of build/,
# the programs, their manual pages, the completion and the shipped games' files) and the Windows
# zip (cpack -G ZIP of the mingw-w64 build, build-windows/). Installs what they need first
# (scripts/setup.sh --windows); warnings are fatal when CI is set. docs/packages.md says more.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --windows

werror=OFF
[[ -n "${CI:-}" ]] && werror=ON
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLOTTERY_WERROR=$werror >/dev/null
cmake --build build --target lotteryROI1a lotteryStudy
scripts/build_windows.sh

packages=build/packages
rm -rf "$packages"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for made in "build DEB" "build-windows ZIP"; do
    read -r folder generator <<<"$made"
    cpack --config "$folder/CPackConfig.cmake" -G "$generator" -B "$packages" >"$log" 2>&1 ||
        { cat "$log"; exit 1; }
done
rm -rf "$packages/_CPack_Packages"
echo "package: made in $packages/:"
ls "$packages" | sed 's/^/  /'
