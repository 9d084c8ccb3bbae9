#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need that this machine lacks.
# With --windows it also installs the mingw-w64 cross compiler and wine for the Windows build;
# with --web, emscripten for the web page, rsvg-convert for its icons, and Chromium, node and
# (from the npm registry, as tests/web/package-lock.json pins them) puppeteer-core, ajv, prettier
# and eslint for its browser tests and its scripts' lint. The study's header-only libraries
# (CLI11, Boost.Math, fmt, nlohmann-json, toml++) serve every build; python3-jsonschema checks the
# report's JSON against its schema, and the tests of the exact law take kissfft's header-only FFT.
# The packages and their tests need dpkg-dev (dpkg-shlibdeps) and file for the Debian package,
# man-db to render the manual pages and bash-completion to load the completion as installed.
# clang-format and clang-tidy, both of LLVM 14, check the C++ (scripts/check_format.sh and
# check_tidy.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev faketime
          libcli11-dev libboost-math-dev libfmt-dev nlohmann-json3-dev libtomlplusplus-dev
          libkissfft-dev libxml2-utils locales python3-jsonschema
          dpkg-dev file man-db bash-completion clang-format-14 clang-tidy-14)
web=false
for option in "$@"; do
    case "$option" in
    --windows)
        # The posix thread model's compiler, which the toolchain file names (std::thread needs it).
        packages+=(g++-mingw-w64-x86-64-posix wine wine64) ;;
    --web)
        web=true
        # emscripten's optimiser needs acorn; a font with Chinese characters for the screenshots;
        # rsvg-convert draws the installed page's icons from web/icon.svg.
        packages+=(emscripten node-acorn nodejs chromium fonts-wqy-microhei librsvg2-bin)
        command -v npm >/dev/null || packages+=(npm) ;;
    *) echo "setup: unknown option $option" >&2; exit 2 ;;
    esac
done

# The browser tests' npm packages, exactly as the lock file has them; again when it changes.
install_web_tests() {
    local stamp=tests/web/node_modules/.package-lock.json
    if [[ ! -f "$stamp" || tests/web/package-lock.json -nt "$stamp" ]]; then
        echo "setup: installing the browser tests' npm packages (npm ci in tests/web)"
        (cd tests/web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
    fi
}

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
        missing+=("$package")
done
if [[ ${#missing[@]} -eq 0 ]]; then
    if $web; then install_web_tests; fi
    exit 0
fi

echo "setup: installing ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "setup: run as root, or install: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
if $web; then install_web_tests; fi
