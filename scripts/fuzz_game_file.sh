#!/usr/bin/env bash
# Fuzzes the game file reader with libFuzzer for SECONDS (default 600), in a clang build of its
# own (build-fuzz) under AddressSanitizer and UndefinedBehaviorSanitizer. An input that crashes,
# hangs or breaks one of the reader's promises is written to tests/lottery/game_file_corpus/
# (crash-*, timeout-*, oom-*), where game_file_test replays it: fix the reader and keep the file.
# The inputs the fuzzer finds along the way stay in build-fuzz/corpus for the next run.
# Usage: scripts/fuzz_game_file.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}

if ! command -v clang++ >/dev/null; then
    echo "fuzz: needs clang and its fuzzer runtime (apt-get install clang libclang-rt-14-dev)" >&2
    exit 1
fi
build=build-fuzz
corpus=tests/lottery/game_file_corpus
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" \
    -DLOTTERY_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target game_file_fuzzer -j 2
mkdir -p "$build/corpus"
# Game files are small: 8 KiB inputs reach every rule, deep nesting included, and keep runs fast.
"$build/tests/lottery/game_file_fuzzer" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=8192 -dict=tests/lottery/game_file.dict \
    -artifact_prefix="$corpus/" -print_final_stats=1 "$build/corpus" "$corpus"
