#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""`program` on 8 virtual programmers: tavoxlink.gang from Python against the tavox binary.

    bench/python/gang_bench.py BUILD_DIR [RUNS]

Each run is a fresh process, search included, at 1 ms link latency. Prints the median of the
runs for the whole command and for the gang step alone (Python: the gang() call; tavox: its
longest device record), and the ratios Python / tavox (goal: at most 1.05).
"""

from __future__ import annotations

import json
import os
import statistics
import subprocess
import sys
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


def environment(build: Path) -> dict[str, str]:
    return {**os.environ, "TAVOX_SIM": str(PROGRAMMERS), "TAVOX_SIM_LATENCY_MS": "1",
            "TAVOXLINK_LIBRARY": str(build / "library" / "libtavoxlink.so.1"),
            "PYTHONPATH": str(SOURCE / "python")}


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
    build = Path(sys.argv[1] if len(sys.argv) > 1 else "build").resolve()
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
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
