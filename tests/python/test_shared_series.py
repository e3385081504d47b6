# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""A mixed line on one record store: tavox processes, this pytest tester and (when it is built)
the gang station's logic draw from ONE series at once. No number is given twice, and none is
skipped: every number below the series' next is in a record.

On SQLite by default; with TAVOX_SHARED_ON_POSTGRES=1 on the throw-away server of pg_virtualenv
(skipped without one), in a schema of its own.
"""

from __future__ import annotations

import json
import os
import secrets
import subprocess
from pathlib import Path
from typing import Iterator

import pytest
from conftest import FAST_TIMING, on_sim, programmer

import tavoxlink

PROJECT = "Demo328P.PACK"
SERIES = "mixed-line"
TAVOX_STATIONS = 2
TAVOX_RUNS = 12
PYTHON_RUNS = 12
STATION_ROUNDS = 3
PROGRAMMERS = 4


def _postgres_location() -> Iterator[str]:
    if not os.environ.get("PGHOST"):
        pytest.skip("no PostgreSQL server: run under pg_virtualenv")
    schema = "t" + secrets.token_hex(8)
    subprocess.run(["psql", "-v", "ON_ERROR_STOP=1", "-qc", f"CREATE SCHEMA {schema}"],
                   check=True, capture_output=True)
    try:
        yield f"postgresql://?options=-csearch_path%3D{schema}"
    finally:
        subprocess.run(["psql", "-qc", f"DROP SCHEMA {schema} CASCADE"], capture_output=True)


@pytest.fixture
def location(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> Iterator[str]:
    monkeypatch.setenv("XDG_STATE_HOME", str(tmp_path / "pytest-state"))
    monkeypatch.setenv("TAVOX_CONFIG", str(tmp_path / "none.conf"))
    monkeypatch.delenv("TAVOX_DB", raising=False)
    if os.environ.get("TAVOX_SHARED_ON_POSTGRES"):
        yield from _postgres_location()
    else:
        yield f"sqlite:{tmp_path / 'line.db'}"


def _bench(folder: Path) -> Path:
    bench = folder / "bench.json"
    bench.write_text(json.dumps({"latency_ms": 0, "programmers": [
        {"timing": dict(FAST_TIMING)} for _ in range(PROGRAMMERS)]}))
    return bench


class Drawer:
    """One drawer of its own (state folder, spool) on the store at `location`: a process whose
    standard output says which numbers it drew."""

    def __init__(self, command: list[str], folder: Path, location: str, extra: dict[str, str],
                 stdin: str = "") -> None:
        folder.mkdir(parents=True, exist_ok=True)
        env = {k: v for k, v in os.environ.items() if not k.startswith("TAVOX_")}
        env.update({"TAVOX_DB": location, "XDG_STATE_HOME": str(folder / "state"),
                    "TAVOX_CONFIG": str(folder / "none.conf"), **extra})
        (folder / "stdin").write_text(stdin)
        self.folder = folder
        with (folder / "stdin").open("rb") as given, (folder / "stdout").open("wb") as out, \
                (folder / "stderr").open("wb") as err:
            self.process = subprocess.Popen(command, stdin=given, stdout=out, stderr=err,
                                            env=env)

    def finish(self) -> str:
        """Waits for the end; its standard output."""
        self.process.wait(timeout=240)
        return (self.folder / "stdout").read_text(errors="replace")

    def failure(self) -> str:
        return f"{self.process.args}: {(self.folder / 'stderr').read_text(errors='replace')}"


def _tavox_numbers(output: str) -> list[int]:
    """The numbers in tavox's --json documents, one per gang run."""
    return [r["serial"] for line in output.splitlines() if line.strip()
            for r in json.loads(line)["records"]]


def _station_numbers(output: str) -> list[int]:
    return [int(n) for line in output.splitlines() if line.startswith("station drew:")
            for n in line.split(":", 1)[1].split()]


def _draw_from_python(location: str, folder: Path) -> None:
    """This tester's part, on virtual programmers of its own (a forked child, as every bench)."""

    @on_sim({"latency_ms": 0, "programmers": [programmer() for _ in range(PROGRAMMERS)]})
    def tester() -> None:
        found = tavoxlink.search()
        assert len(found) == PROGRAMMERS
        with tavoxlink.open_store(location) as store:
            series = store.series(SERIES, start=1)
            drawn = []
            for _ in range(PYTHON_RUNS):
                done = tavoxlink.gang(found, lambda p: p.program(PROJECT, series=series,
                                                                 verify=False))
                drawn += [d.serial for d in done]
        (folder / "python-drew").write_text(" ".join(map(str, drawn)))

    tester()


def test_tavox_pytest_and_station_draw_from_one_series(location: str, tmp_path: Path) -> None:
    with tavoxlink.open_store(location) as store:
        store.series(SERIES, start=1)  # as tavox's --serial 1 makes it; the station takes it

    tavox = []
    for s in range(TAVOX_STATIONS):
        folder = tmp_path / f"tavox{s}"
        folder.mkdir()
        tavox.append(Drawer(
            [os.environ["TAVOX_BINARY"], "--plain", "--repeat", "--poll", "10", "--json",
             "program", PROJECT, "--serial", "1", "--series", SERIES],
            folder, location, {"TAVOX_SIM": str(_bench(folder))}, "\n" * (TAVOX_RUNS - 1)))
    station_tests = os.environ.get("TAVOX_STATION_LOGIC_TESTS", "")
    station = None
    if station_tests and Path(station_tests).exists():
        station = Drawer([station_tests, "--gtest_filter=StationSerials.ProgramAllOnSharedStore"],
                         tmp_path / "station", location,
                         {"TAVOX_SHARED_STORE_TEST": location, "TAVOX_SHARED_SERIES": SERIES,
                          "TAVOX_SHARED_ROUNDS": str(STATION_ROUNDS)})

    try:
        _draw_from_python(location, tmp_path)
    finally:
        outputs = {d: d.finish() for d in tavox + ([station] if station else [])}
    for drawer in outputs:
        assert drawer.process.returncode == 0, drawer.failure()

    python = [int(n) for n in (tmp_path / "python-drew").read_text().split()]
    drawn = {"pytest": python}
    for i, d in enumerate(tavox):
        drawn[f"tavox {i}"] = _tavox_numbers(outputs[d])
    if station:
        drawn["station"] = _station_numbers(outputs[station])
    every = sorted(n for numbers in drawn.values() for n in numbers)
    boards = (TAVOX_STATIONS * TAVOX_RUNS + PYTHON_RUNS) * PROGRAMMERS + (
        STATION_ROUNDS * 8 if station else 0)
    # No number twice, none skipped: 1 to the number of boards, each once.
    assert every == list(range(1, boards + 1)), drawn

    with tavoxlink.open_store(location) as store:
        state = store.series(SERIES).state()
        report = store.report(include_simulated=True, series=SERIES)
    # Every board passed, so every number drawn is used; none is left issued or given back.
    assert (state.used, state.issued, state.returned, state.next) == (boards, 0, 0, boards + 1)
    program = [r for r in report["results"] if r["action"] == "program"]
    assert all(r["result"] == "progDone" and r["passed"] for r in program), program
    assert sum(r["devices"] for r in program) == boards  # a record for every board
    # The drawers took turns in the series, not one block after another.
    assert max(python) - min(python) >= len(python), ("pytest drew alone", drawn)
