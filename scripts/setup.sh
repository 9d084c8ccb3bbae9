#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need that this machine lacks.
# With --windows it also installs the mingw-w64 cross compiler and wine for the Windows build.
# The study's header-only libraries (CLI11, Boost.Math, fmt, nlohmann-json) serve both builds.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev faketime
          libcli11-dev libboost-math-dev libfmt-dev nlohmann-json3-dev libtomlplusplus-dev
          libxml2-utils locales)
if [[ "${1:-}" == "--windows" ]]; then
    # The posix thread model's compiler, which the toolchain file names (std::thread needs it).
    packages+=(g++-mingw-w64-x86-64-posix wine wine64)
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
        missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "setup: installing ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "setup: run as root, or install: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
