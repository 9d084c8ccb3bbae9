#!/usr/bin/env python3
"""Checks the #include lines of src/ against the layers the README's code map states: each folder
includes only the folders below it, every header of src/ with its folder. Prints one line for each
include that breaks a rule, FILE:LINE: why, and exits 1 when any does.

Usage: scripts/check_layers.py [SRC]   (default: the src/ beside this script)
"""
import pathlib
import re
import sys

# The layers, most specific first: a file's layer is the first whose folder holds it.
LAYERS = ["lottery", "engine/exact", "engine/simulation", "engine", "render", "apps/web", "apps"]
ENGINE = {"engine", "engine/exact", "engine/simulation"}
# What each layer may include. The game is the bottom; the engine's exact and simulated halves
# stand apart, and the engine's own files join them; the programs take anything.
ALLOWED = {
    "lottery": {"lottery"},
    "engine/exact": {"engine", "engine/exact", "lottery"},
    "engine/simulation": {"engine", "engine/simulation", "lottery"},
    "engine": ENGINE | {"lottery"},
    "render": ENGINE | {"render", "lottery"},
    # The web front-end speaks to the engine through its public headers alone.
    "apps/web": set(LAYERS) - {"engine/exact", "engine/simulation"},
    "apps": set(LAYERS),
}
# toml++ changes its own inline functions by macros (lottery/toml_reader.h): a second file
# including it would define them twice, differently.
TOML_READER = "lottery/toml_reader.h"
TOML_READERS = {"lottery/game_file.cpp"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(path):
    for layer in LAYERS:
        if path == layer or path.startswith(layer + "/"):
            return layer
    return None


def check(src):
    faults = []
    for file in sorted(src.rglob("*")):
        if file.suffix not in {".h", ".cpp"}:
            continue
        name = file.relative_to(src).as_posix()
        layer = layer_of(name)
        lines = file.read_text(encoding="utf-8").splitlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quote, header = match.groups()
            where = f"src/{name}:{number}"
            if quote == "<":
                if header.startswith("toml++/") and name != TOML_READER:
                    faults.append(f"{where}: includes <{header}>: only {TOML_READER} may")
                continue
            if header == TOML_READER and name not in TOML_READERS:
                faults.append(f"{where}: includes {header}, which only game_file.cpp may")
            target = layer_of(header)
            if layer is None:
                faults.append(f"{where}: the file lies in no layer ({', '.join(LAYERS)})")
            elif target is None:
                faults.append(f'{where}: includes "{header}" without its folder from src/')
            elif target not in ALLOWED[layer]:
                faults.append(f"{where}: {layer}/ includes {header}: {layer}/ includes only "
                              f"{', '.join(sorted(l + '/' for l in ALLOWED[layer]))}")
    return faults


def main():
    here = pathlib.Path(__file__).resolve().parent
    src = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else here.parent / "src"
    faults = check(src)
    for line in faults:
        print(f"layers: {line}", file=sys.stderr)
    if faults:
        print(f"layers: {len(faults)} include(s) break the layers (README.md, The code)",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
