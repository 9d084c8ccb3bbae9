#!/usr/bin/env python3
"""scripts/check_layers.py on a small tree that breaks each rule once, beside includes that keep
them: it names each fault by its line, and fails."""
import pathlib
import subprocess
import sys
import tempfile

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_layers.py"

FILES = {
    "lottery/game.h": '#include "lottery/money.h"\n#include "engine/study.h"\n',
    "lottery/game_file.cpp": '#include "lottery/toml_reader.h"\n',
    "lottery/toml_reader.h": "#include <toml++/toml.h>\n",
    "lottery/money.cpp": '#include <string>\n#include "lottery/toml_reader.h"\n',
    "engine/study.cpp": '#include "engine/exact/odds.h"\n#include "render/text.h"\n',
    "engine/exact/odds.cpp": '#include "engine/study.h"\n#include "engine/simulation/runs.h"\n',
    "engine/simulation/runs.cpp": '#include "engine/exact/odds.h"\n',
    "render/text.cpp": '#include "engine/exact/odds.h"\n#include "apps/study/options.h"\n',
    "apps/study/main.cpp": '#include "render/text.h"\n#include "options.h"\n',
    "apps/web/page.cpp": '#include "engine/study.h"\n  #  include "engine/simulation/runs.h"\n',
    "apps/web/page.js": '#include "engine/exact/odds.h"\n',
}

EXPECTED_FAULTS = [
    "layers: src/apps/study/main.cpp:2: includes \"options.h\" without its folder from src/",
    "layers: src/apps/web/page.cpp:2: apps/web/ includes engine/simulation/runs.h: apps/web/ "
    "includes only apps/, apps/web/, engine/, lottery/, render/",
    "layers: src/engine/exact/odds.cpp:2: engine/exact/ includes engine/simulation/runs.h: "
    "engine/exact/ includes only engine/, engine/exact/, lottery/",
    "layers: src/engine/simulation/runs.cpp:1: engine/simulation/ includes engine/exact/odds.h: "
    "engine/simulation/ includes only engine/, engine/simulation/, lottery/",
    "layers: src/engine/study.cpp:2: engine/ includes render/text.h: engine/ includes only "
    "engine/, engine/exact/, engine/simulation/, lottery/",
    "layers: src/lottery/game.h:2: lottery/ includes engine/study.h: lottery/ includes only "
    "lottery/",
    "layers: src/lottery/money.cpp:2: includes lottery/toml_reader.h, which only game_file.cpp "
    "may",
    "layers: src/render/text.cpp:2: render/ includes apps/study/options.h: render/ includes only "
    "engine/, engine/exact/, engine/simulation/, lottery/, render/",
]

with tempfile.TemporaryDirectory() as folder:
    src = pathlib.Path(folder)
    for name, text in FILES.items():
        (src / name).parent.mkdir(parents=True, exist_ok=True)
        (src / name).write_text(text)
    run = subprocess.run([sys.executable, SCRIPT, src], capture_output=True, text=True)
    faults = run.stderr.splitlines()
    failed = False
    if run.returncode != 1 or faults[:-1] != EXPECTED_FAULTS:
        print(f"exit {run.returncode}; faults:", *faults, sep="\n  ")
        failed = True
    if run.stdout:
        print("reported:", run.stdout)
        failed = True
    sys.exit(1 if failed else 0)
