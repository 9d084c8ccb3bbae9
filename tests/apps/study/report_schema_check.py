#!/usr/bin/env python3
"""lotteryStudy --json against docs/report.schema.json, with Debian's python3-jsonschema: the
exact report alone, with simulated runs (one, many), with budgets, for each shipped game and a game
file, and with budgets some of which are out of reach; the renderer's fixture
(tests/render/fixtures/report.json); --compare --json against docs/compare.schema.json; and every
key of both schemas documented in docs/output-files.md. Exits 77, saying why, when jsonschema is missing (scripts/setup.sh installs
it).

Usage: report_schema_check.py LOTTERY_STUDY SCHEMA COMPARE_SCHEMA GAME_FILE OUT_OF_REACH_GAME DOC
       [JSON_FILE...]
"""
import json
import subprocess
import sys

try:
    import jsonschema
except ImportError:
    print("schema check skipped: python3-jsonschema is missing (scripts/setup.sh installs it)")
    sys.exit(77)

study, schema_path, compare_schema_path, game_file, out_of_reach_game, doc_path = sys.argv[1:7]
json_files = sys.argv[7:]


def validator_of(path):
    with open(path, encoding="utf-8") as file:
        schema = json.load(file)
    jsonschema.Draft202012Validator.check_schema(schema)
    return jsonschema.Draft202012Validator(schema)


validator = validator_of(schema_path)
compare_validator = validator_of(compare_schema_path)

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
    ["--game", out_of_reach_game, "--tickets", "2", "--runs", "0", "--budgets"],
    # Runs over several draws: every draw's tickets in the simulated shares.
    ["--game", "powerball", "--tickets", "2", "--draws", "3", "--runs", "1000", "--seed", "1"],
    # A break-even jackpot that pays, then not, then pays again.
    ["--game", "powerball", "--tax", "50%", "--tax-free", "400000000", "--runs", "0"],
    # Along the jackpot's cycle, simulated, and one draw at each of its jackpots.
    ["--game", "powerball", "--cycle", "--tickets", "2", "--draws", "5", "--runs", "200",
     "--seed", "4", "--jackpots"],
    # A system shared by a syndicate, simulated; chosen lines, one of them twice.
    ["--game", "euromillions", "--system", "6", "--system-second", "3", "--share", "3",
     "--runs", "1000", "--seed", "2"],
    ["--game", "powerball", "--line", "1 2 3 4 5 + 6", "--line", "1 2 3 4 5 + 6", "--runs", "0"],
]
compare_sets = [
    ["--compare"],
    # Games left out: a budget that buys none of their tickets.
    ["--compare", "--budget", "10", "--years", "2", "--cash", "50%", "--tax", "24%"],
]


def key_paths(schema, node, path=""):
    """Every key of the schema, as the documentation writes it: exact.tiers[].name."""
    while "$ref" in node:
        node = schema["$defs"][node["$ref"].split("/")[-1]]
    for key, value in node.get("properties", {}).items():
        yield f"{path}.{key}" if path else key
        yield from key_paths(schema, value, f"{path}.{key}" if path else key)
    if "items" in node and node.get("type") == "array":
        yield from key_paths(schema, node["items"], path + "[]")


failures = 0
with open(doc_path, encoding="utf-8") as file:
    doc = file.read()
for checker in (validator, compare_validator):
    for key in key_paths(checker.schema, checker.schema):
        if f"`{key}`" not in doc:
            print(f"{doc_path} does not document the key {key}")
            failures += 1
for options in option_sets + compare_sets:
    command = [study, *options, "--threads", "2", "--json", "-"]
    output = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    checker = compare_validator if "--compare" in options else validator
    errors = sorted(checker.iter_errors(json.loads(output)), key=lambda e: list(e.path))
    for error in errors:
        print(f"{' '.join(options)}: {'/'.join(map(str, error.path))}: {error.message}")
    failures += len(errors)
    print(f"{'invalid' if errors else 'valid'}: lotteryStudy {' '.join(options)} --json -")
for path in json_files:
    with open(path, encoding="utf-8") as file:
        errors = list(validator.iter_errors(json.load(file)))
    for error in errors:
        print(f"{path}: {'/'.join(map(str, error.path))}: {error.message}")
    failures += len(errors)
    print(f"{'invalid' if errors else 'valid'}: {path}")
sys.exit(1 if failures else 0)
