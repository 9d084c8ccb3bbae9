#!/usr/bin/env bash
# The exact law's time against an older engine, in one run: bench/law_bench built here and against
# the commit given (default f92672b, the last engine with the x87 recurrence), which the script
# builds from git in a folder of its own; the two benchmarks' repetitions alternate, so that a busy
# minute on the shared machine slows both alike. Prints each benchmark's median in both builds and
# their ratio, then the whole process's median wall time (hyperfine) and peak memory (GNU time) of
# lotteryStudy --runs 0 for a million tickets on one thread and with --budgets.
#
# Usage: scripts/measure_law.sh [COMMIT] [--repetitions N]
set -euo pipefail
cd "$(dirname "$0")/.."

commit=f92672b
repetitions=5
while [[ $# -gt 0 ]]; do
    case "$1" in
    --repetitions) repetitions="$2"; shift ;;
    *) commit="$1" ;;
    esac
    shift
done
if ! command -v hyperfine >/dev/null || [[ ! -x /usr/bin/time ]]; then
    echo "measure_law: apt-get install hyperfine time" >&2
    exit 1
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target law_bench lotteryStudy >/dev/null

old=/tmp/lottery-$commit
if [[ ! -x $old/build/bench/law_bench ]]; then
    rm -rf "$old"
    mkdir -p "$old"
    git archive "$commit" | tar -x -C "$old"
    cp bench/law_bench.cpp "$old/bench/"
    grep -q law_bench "$old/bench/CMakeLists.txt" || cat >>"$old/bench/CMakeLists.txt" <<'EOF'
add_executable(law_bench law_bench.cpp)
target_link_libraries(law_bench PRIVATE engine lottery_game benchmark::benchmark)
EOF
    cmake -S "$old" -B "$old/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLOTTERY_TESTS=OFF >/dev/null
    cmake --build "$old/build" --target law_bench lotteryStudy >/dev/null
fi

echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores"
results=$(mktemp -d)
for ((i = 0; i < repetitions; ++i)); do
    for build in old new; do
        binary=build/bench/law_bench
        [[ $build == old ]] && binary=$old/build/bench/law_bench
        "$binary" --benchmark_format=csv 2>/dev/null | grep '^"BM_' >>"$results/$build.csv"
    done
done
# Each benchmark's median real time (milliseconds) in both builds, and old / new.
echo "median of $repetitions, ms: benchmark, $commit, now, ratio"
python3 - "$results/old.csv" "$results/new.csv" <<'EOF'
import csv, statistics, sys
def medians(path):
    times = {}
    for row in csv.reader(open(path)):
        name = row[0] + (" " + row[7] if len(row) > 7 and row[7] else "")
        times.setdefault(name, []).append(float(row[2]))
    return {name: statistics.median(values) for name, values in times.items()}
old, new = medians(sys.argv[1]), medians(sys.argv[2])
for name in new:
    if name in old:
        print(f"  {name:48} {old[name]:9.1f} {new[name]:9.1f} {old[name] / new[name]:6.2f}")
EOF
rm -r "$results"

echo
hyperfine -N --warmup 1 --runs 10 --export-csv /tmp/lottery-law.csv \
    "$old/build/lotteryStudy --runs 0 --tickets 1000000 --threads 1" \
    "build/lotteryStudy --runs 0 --tickets 1000000 --threads 1" \
    "$old/build/lotteryStudy --runs 0 --budgets --threads 1" \
    "build/lotteryStudy --runs 0 --budgets --threads 1" \
    "$old/build/lotteryStudy --runs 0 --budgets" \
    "build/lotteryStudy --runs 0 --budgets" >/dev/null 2>&1
awk -F, -v commit="$commit" 'NR > 1 { median[NR - 1] = $4 }
     END { printf "lotteryStudy --runs 0, median wall time, %s / now / ratio:\n", commit
           printf "  --tickets 1000000 --threads 1: %.3f s / %.3f s / %.2f\n", median[1], median[2], median[1] / median[2]
           printf "  --budgets --threads 1: %.3f s / %.3f s / %.2f\n", median[3], median[4], median[3] / median[4]
           printf "  --budgets (every core): %.3f s / %.3f s / %.2f\n", median[5], median[6], median[5] / median[6] }' \
    /tmp/lottery-law.csv
for build in "$old/build" build; do
    /usr/bin/time -f "  peak memory, $build/lotteryStudy --tickets 1000000: %M KB" \
        "$build/lotteryStudy" --runs 0 --tickets 1000000 --threads 1 2>&1 >/dev/null | tail -1
done
