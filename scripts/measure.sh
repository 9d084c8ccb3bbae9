#!/usr/bin/env bash
# The figures quoted in the README: Google Benchmark, callgrind's instruction count for one whole
# run of the program, and whole-process wall time against an empty C++ program (hyperfine).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v hyperfine >/dev/null || { echo "measure: apt-get install hyperfine" >&2; exit 1; }
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build >/dev/null

build/bench/lottery_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
    grep -E "^(Benchmark|-|BM_.*_median)"

echo
valgrind --tool=callgrind --callgrind-out-file=/dev/null build/lotteryROI1a </dev/null 2>&1 >/dev/null |
    sed -n 's/.*Collected : /instructions, one whole run of lotteryROI1a: /p'

echo
hyperfine -N --warmup 100 --runs 2000 --export-csv /tmp/lottery-hyperfine.csv \
    build/bench/empty_program build/lotteryROI1a >/dev/null
awk -F, 'NR > 1 { median[NR] = $4 * 1000; name[NR] = $1 }
         END { printf "median wall time: empty C++ program %.3f ms, lotteryROI1a %.3f ms, ratio %.2f\n",
                      median[2], median[3], median[3] / median[2] }' /tmp/lottery-hyperfine.csv

echo
# The default study (100000 runs, 600 million tickets) with its CSV, on 1 and on 2 threads.
hyperfine -N --warmup 1 --runs 5 --export-csv /tmp/lottery-study.csv \
    "build/lotteryStudy --seed 1 --threads 1 --csv /tmp/lottery-study-runs.csv" \
    "build/lotteryStudy --seed 1 --threads 2 --csv /tmp/lottery-study-runs.csv" >/dev/null
rm -f /tmp/lottery-study-runs.csv
awk -F, 'NR > 1 { median[NR] = $4 }
         END { printf "default study with --csv, median wall time: 1 thread %.2f s (%.0f million tickets/s), 2 threads %.2f s (%.0f million tickets/s), speed-up %.2f\n",
                      median[2], 600 / median[2], median[3], 600 / median[3], median[2] / median[3] }' \
    /tmp/lottery-study.csv
