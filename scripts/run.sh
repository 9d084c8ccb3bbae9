#!/usr/bin/env bash
# Builds the simulator and lotteryStudy (installing what the build needs) and runs the simulator once.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target lotteryROI1a lotteryStudy
exec build/lotteryROI1a
