#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""`program` on 8 virtual programmers: tavoxlink.gang from Python against the tavox binary.

    bench/python/gang_bench.py BUILD_DIR [RUNS]

Each run is a fresh process, search included, at 1 ms link latency. Prints the median of the
runs for the whole command and for the gang step alone (Python: the gang() call; tavox: its
longest device record), and the ratios Python / tavox (goal: at most 1.05). The runs' home,
state and configuration are a scratch folder of the benchmark's own, removed at the end: no
record reaches the user's store.
"""

from __future__ import annotations

import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
PROGRAMMERS = 8
PROJECT = "Demo328P.PACK"

PYTHON_RUN = f"""
import time, tavoxlink
found = tavoxlink.search()
assert len(found) == {PROGRAMMERS}, found
began = time.monotonic()
results = tavoxlink.gang(found, lambda p: p.program({PROJECT!r}))
step = time.monotonic() - began
assert all(r.name == "progDone" for r in results), results
print(step)
"""


SCRATCH = Path()  # set in main


def environment(build: Path) -> dict[str, str]:
    scratch = {name: str(SCRATCH / name) for name in
               ("XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME")}
    for folder in scratch.values():
        os.makedirs(folder, exist_ok=True)
    inherited = {k: v for k, v in os.environ.items() if k != "TAVOX_DB"}
    return {**inherited, **scratch, "HOME": str(SCRATCH),
            "TAVOX_CONFIG": str(SCRATCH / "tavox.conf"),
            "TAVOX_SIM": str(PROGRAMMERS), "TAVOX_SIM_LATENCY_MS": "1",
            "TAVOXLINK_LIBRARY": str(build / "library" / "libtavoxlink.so.1"),
            "PYTHONPATH": str(SOURCE / "python"), "PYTHONDONTWRITEBYTECODE": "1"}


def run_python(build: Path) -> tuple[float, float]:
    began = time.monotonic()
    done = subprocess.run([sys.executable, "-c", PYTHON_RUN], env=environment(build),
                          capture_output=True, text=True, check=True)
    return time.monotonic() - began, float(done.stdout.strip())


def run_tavox(build: Path) -> tuple[float, float]:
    began = time.monotonic()
    done = subprocess.run([str(build / "cli" / "tavox"), "--json", "program", PROJECT],
                          env=environment(build), capture_output=True, text=True, check=True)
    whole = time.monotonic() - began
    records = json.loads(done.stdout.splitlines()[0])["records"]
    assert len(records) == PROGRAMMERS and all(r["passed"] for r in records), records
    return whole, max(r["duration_ms"] for r in records) / 1000


def main() -> int:
    global SCRATCH
    build = Path(sys.argv[1] if len(sys.argv) > 1 else "build").resolve()
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with tempfile.TemporaryDirectory(prefix="tavox-python-gang-bench-") as scratch:
        SCRATCH = Path(scratch)
        return measure(build, runs)


def measure(build: Path, runs: int) -> int:
    python, tavox = [], []
    for _ in range(runs):  # interleaved, so that the machine's load falls on both alike
        python.append(run_python(build))
        tavox.append(run_tavox(build))
    for label, index in (("whole command", 0), ("gang step", 1)):
        p = statistics.median(r[index] for r in python)
        t = statistics.median(r[index] for r in tavox)
        print(f"{label:<14} python {p:6.3f} s   tavox {t:6.3f} s   ratio {p / t:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
