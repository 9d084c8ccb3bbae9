#!/usr/bin/env bash
# The figures quoted in the README, in one run: Google Benchmark, callgrind's instruction count for
# one whole run of the simulator, whole-process times (hyperfine) and peak memory (GNU time) of the
# study, against the study as it was built before the exact law and the ticket kernel (commit
# c76d78e), built here from git in a folder of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
# The baseline drew its runs with pcg-cpp's generator.
if ! command -v hyperfine >/dev/null || [[ ! -x /usr/bin/time || ! -f /usr/include/pcg_random.hpp ]]; then
    echo "measure: apt-get install hyperfine time valgrind libpcg-cpp-dev" >&2
    exit 1
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build >/dev/null

baseline=/tmp/lottery-baseline
if [[ ! -x $baseline/build/lotteryStudy ]]; then
    rm -rf "$baseline"
    mkdir -p "$baseline"
    git archive c76d78e | tar -x -C "$baseline"
    cmake -S "$baseline" -B "$baseline/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DLOTTERY_TESTS=OFF -DLOTTERY_BENCHMARKS=OFF >/dev/null
    cmake --build "$baseline/build" --target lotteryStudy >/dev/null
fi

features=$(grep -m1 '^flags' /proc/cpuinfo | tr ' ' '\n' |
    grep -x -E 'popcnt|avx2|avx512f|avx512ifma|avx512_vpopcntdq' | tr '\n' ' ')
echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores, with $features"
echo

# The repetitions interleaved, so that a busy minute on the shared machine slows every benchmark
# alike and the ratios hold; the medians in order of their names.
build/bench/lottery_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "^BM_.*_median" | sort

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
# The exact report alone, for the simulator's run and with every budget.
hyperfine -N --warmup 2 --runs 10 --export-csv /tmp/lottery-exact.csv \
    "build/lotteryStudy --runs 0" "build/lotteryStudy --runs 0 --budgets" >/dev/null
awk -F, 'NR > 1 { median[NR] = $4 }
         END { printf "exact report alone (--runs 0): %.3f s; with --budgets: %.2f s (median wall time)\n",
                      median[2], median[3] }' /tmp/lottery-exact.csv
/usr/bin/time -f "peak memory of --runs 0 --budgets: %M KB" build/lotteryStudy --runs 0 --budgets \
    2>&1 >/dev/null | tail -1

echo
# Every shipped game: the exact report of 6000 tickets, and with every budget (median wall time);
# the simulation's speed on one thread with each kernel this processor runs, and on two threads
# with the widest, beside the built-in game's.
kernels=portable
[[ " $features" == *" avx2 "* ]] && kernels+=" avx2"
[[ " $features" == *" avx512f "* && " $features" == *" avx512_vpopcntdq "* ]] && kernels+=" avx512"
simulated() { # game, kernel (empty: the widest), threads
    LOTTERY_KERNEL="$2" build/lotteryStudy --game "$1" --runs 20000 --seed 1 --threads "$3" 2>&1 >/dev/null |
        sed -n 's/.* s, \(.*\) tickets a second on.*/\1/p'
}
for game in builtin lotto649 powerball eurojackpot; do
    rates=""
    for kernel in $kernels; do
        rates+="$kernel $(simulated $game $kernel 1), "
    done
    rates+="2 threads $(simulated $game "" 2)"
    if [[ $game == builtin ]]; then
        echo "builtin: simulated, tickets a second on 1 thread: $rates"
        continue
    fi
    hyperfine -N --warmup 1 --runs 5 --export-csv /tmp/lottery-game.csv \
        "build/lotteryStudy --game $game --runs 0" \
        "build/lotteryStudy --game $game --runs 0 --budgets" >/dev/null
    awk -F, -v game=$game -v rates="$rates" 'NR > 1 { median[NR] = $4 }
         END { printf "%s: --runs 0 %.3f s, --budgets %.2f s; simulated, tickets a second on 1 thread: %s\n",
                      game, median[2], median[3], rates }' /tmp/lottery-game.csv
done

echo
# The default study (100000 runs, 600 million tickets) with its CSV, against the build before.
hyperfine -N --warmup 1 --runs 5 --export-csv /tmp/lottery-study.csv \
    "$baseline/build/lotteryStudy --seed 1 --threads 2 --csv /tmp/lottery-study-runs.csv" \
    "build/lotteryStudy --seed 1 --threads 1 --csv /tmp/lottery-study-runs.csv" \
    "build/lotteryStudy --seed 1 --threads 2 --csv /tmp/lottery-study-runs.csv" \
    "env LOTTERY_KERNEL=portable build/lotteryStudy --seed 1 --threads 2 --csv /tmp/lottery-study-runs.csv" \
    >/dev/null
rm -f /tmp/lottery-study-runs.csv
awk -F, 'NR > 1 { median[NR] = $4 }
         END { printf "default study with --csv, median wall time: before %.2f s on 2 threads; now %.2f s on 1 thread, %.2f s on 2 (speed-up %.2f, %.1f times faster than before); portable kernel %.2f s on 2\n",
                      median[2], median[3], median[4], median[3] / median[4], median[2] / median[4], median[5] }' \
    /tmp/lottery-study.csv

echo
# A study of a billion runs stopped by Ctrl-C after 5 seconds: its status, the CSV's rows against
# the runs it reports, and its peak memory.
/usr/bin/time -f "%M" -o /tmp/lottery-billion.rss \
    build/lotteryStudy --runs 1000000000 --csv /tmp/lottery-billion.csv >/tmp/lottery-billion.out 2>/dev/null &
pid=$!
sleep 5
kill -INT "$(pgrep -P $pid lotteryStudy || echo $pid)"
status=0
wait $pid || status=$?
completed=$(sed -n 's/^Interrupted: the figures below cover the \([0-9]*\) runs completed.*/\1/p' /tmp/lottery-billion.out)
rows=$(($(wc -l </tmp/lottery-billion.csv) - 1))
echo "--runs 1000000000 stopped after 5 s: status $status, $completed runs completed, $rows CSV rows, peak memory $(tail -1 /tmp/lottery-billion.rss) KB"
rm -f /tmp/lottery-billion.csv /tmp/lottery-billion.out /tmp/lottery-billion.rss
