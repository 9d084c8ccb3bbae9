#!/usr/bin/env bash
# Builds the simulator (installing what the build needs) and runs it once.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target lotteryROI1a
exec build/lotteryROI1a
