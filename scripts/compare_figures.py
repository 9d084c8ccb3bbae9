#!/usr/bin/env python3
"""Every figure of two builds of lotteryStudy, side by side: the exact report's JSON of every
shipped game at 1, 100, 6000 and 10^6 tickets (or the counts given), and a seeded simulation of
each game. Prints each figure that moved, by how much, and whether the new value lies within the
bound that the old report printed; simulated figures must not move at all, except those that are
set against the exact law (the fits, the histogram's expected runs, the expected refusals).

Usage: scripts/compare_figures.py OLD_STUDY NEW_STUDY [--tickets 1,100,6000,1000000]
Exits 1 when an exact figure moved beyond the old bound, a quantile or a simulated figure moved,
or the two builds disagree on what they report.
"""
import argparse
import json
import subprocess
import sys

# Simulated figures that are computed against the exact law, and move with it.
AGAINST_THE_LAW = ("return_fit", "tier_fit", "expected_runs", "expected_refused_runs")


def report(study, game, tickets, *more):
    out = subprocess.run([study, "--game", game, "--tickets", str(tickets), "--json", "-",
                          "--threads", "1", *more],
                         capture_output=True, text=True, check=False)
    return out.returncode, out.stdout, out.stderr.strip()


def leaves(value, path=""):
    if isinstance(value, dict):
        for key, inner in value.items():
            yield from leaves(inner, f"{path}.{key}" if path else key)
    elif isinstance(value, list):
        for index, inner in enumerate(value):
            yield from leaves(inner, f"{path}[{index}]")
    else:
        yield path, value


def games(study):
    listed = subprocess.run([study, "--list-games"], capture_output=True, text=True, check=True)
    return [line.split()[0] for line in listed.stdout.splitlines() if line.strip()]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--tickets", default="1,100,6000,1000000")
    args = parser.parse_args()
    counts = [int(t) for t in args.tickets.split(",")]
    failures = 0
    moved = 0
    largest = {}  # kind of figure -> largest move
    worst_ratio = 0.0  # of a probability's move to the old bound
    print(f"{'game':14} {'tickets':>8}  {'figure':44} {'old':>24} {'new':>24} {'moved':>9}  note")
    for game in games(args.old):
        for tickets in counts:
            old_status, old_text, old_error = report(args.old, game, tickets, "--runs", "0")
            new_status, new_text, new_error = report(args.new, game, tickets, "--runs", "0")
            if old_status != 0 or new_status != 0:
                if old_status != new_status or old_error != new_error:
                    print(f"{game:14} {tickets:>8}  status {old_status} / {new_status}: "
                          f"{old_error} / {new_error}")
                    failures += 1
                continue
            old, new = json.loads(old_text), json.loads(new_text)
            bound = old["exact"]["error_bound"]
            new_leaves = dict(leaves(new))
            for path, before in leaves(old):
                after = new_leaves.get(path, "(missing)")
                if before == after:
                    continue
                moved += 1
                note = ""
                if isinstance(before, (int, float)) and isinstance(after, (int, float)):
                    difference = abs(after - before)
                    text = f"{difference:9.2e}"
                    kind = path.split(".")[-1].split("[")[0]
                    if path.endswith("error_bound"):
                        note = "the bound"
                    elif "quantiles" in path:
                        note = "QUANTILE MOVED"
                        failures += 1
                    elif kind.startswith("p_") and "budgets" not in path:
                        ratio = difference / bound if bound > 0 else float("inf")
                        worst_ratio = max(worst_ratio, ratio)
                        note = f"{ratio:.3f} of the old bound"
                        if ratio > 1:
                            note = "BEYOND THE OLD BOUND"
                            failures += 1
                    elif "budgets" in path and kind.startswith("p_"):
                        index = int(path.split("[")[1].split("]")[0])
                        budget_bound = old["budgets"][index]["error_bound"]
                        ratio = difference / budget_bound
                        worst_ratio = max(worst_ratio, ratio)
                        note = f"{ratio:.3f} of the old bound"
                        if ratio > 1:
                            note = "BEYOND THE OLD BOUND"
                            failures += 1
                    else:
                        relative = difference / abs(before) if before else float("inf")
                        note = f"{relative:.1e} relative"
                    largest[kind] = max(largest.get(kind, 0.0), difference)
                else:
                    text = "   ------"
                    note = "CHANGED"
                    failures += 1
                print(f"{game:14} {tickets:>8}  {path:44} {before!s:>24} {after!s:>24} {text}  {note}")
        # A seeded simulation: every figure that the runs alone give is the same.
        old_status, old_text, _ = report(args.old, game, 100, "--runs", "3000", "--seed", "42")
        new_status, new_text, _ = report(args.new, game, 100, "--runs", "3000", "--seed", "42")
        if old_status != new_status:
            print(f"{game:14} simulation: status {old_status} / {new_status}")
            failures += 1
            continue
        if old_status != 0:
            continue
        old_simulation = json.loads(old_text)["simulation"]
        new_simulation = dict(leaves(json.loads(new_text)["simulation"]))
        for path, before in leaves(old_simulation):
            if any(part in path for part in AGAINST_THE_LAW):
                continue
            after = new_simulation.get(path, "(missing)")
            if before != after:
                print(f"{game:14} simulated  {path:44} {before!s:>24} {after!s:>24}  SIMULATED FIGURE MOVED")
                failures += 1
    print()
    print(f"{moved} figures moved; the largest moves: " +
          ", ".join(f"{kind} {value:.2e}" for kind, value in sorted(largest.items())))
    print(f"the largest move of a probability: {worst_ratio:.3f} of the old bound")
    print(f"{failures} failures" if failures else "every figure within the old bounds; "
          "no quantile and no simulated figure moved")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
