#!/usr/bin/env python3
"""lotteryStudy --json against docs/report.schema.json, with Debian's python3-jsonschema: the
exact report alone, with simulated runs (one run, many, an interrupted-free seeded run), with
budgets, and for each shipped game and a game file. Exits 77, saying why, when jsonschema is
missing (scripts/setup.sh installs it).

Usage: report_schema_check.py LOTTERY_STUDY SCHEMA GAME_FILE
"""
import json
import subprocess
import sys

try:
    import jsonschema
except ImportError:
    print("schema check skipped: python3-jsonschema is missing (scripts/setup.sh installs it)")
    sys.exit(77)

study, schema_path, game_file = sys.argv[1:4]
with open(schema_path, encoding="utf-8") as file:
    schema = json.load(file)
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)

option_sets = [
    ["--runs", "0"],
    ["--runs", "0", "--budgets"],
    ["--tickets", "1", "--runs", "1", "--seed", "3"],
    ["--tickets", "1", "--runs", "500", "--seed", "3"],
    ["--tickets", "100", "--runs", "20000", "--seed", "42", "--budgets"],
    ["--game", "lotto649", "--runs", "2000", "--seed", "1"],
    ["--game", "powerball", "--runs", "0", "--budgets"],
    ["--game", "eurojackpot", "--tickets", "10", "--runs", "3000", "--seed", "5"],
    ["--game", "powerball", "--prize", "1=500000000", "--runs", "100", "--seed", "9"],
    ["--game", game_file, "--tickets", "6000", "--runs", "200", "--seed", "7"],
]
failures = 0
for options in option_sets:
    command = [study, *options, "--threads", "2", "--json", "-"]
    output = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    errors = sorted(validator.iter_errors(json.loads(output)), key=lambda e: list(e.path))
    for error in errors:
        print(f"{' '.join(options)}: {'/'.join(map(str, error.path))}: {error.message}")
    failures += bool(errors)
    print(f"{'invalid' if errors else 'valid'}: lotteryStudy {' '.join(options)} --json -")
sys.exit(1 if failures else 0)
