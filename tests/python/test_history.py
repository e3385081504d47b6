# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Every attempt on one board, from Python and from tavox alike: a board programmed by tavox,
then by a test executive in Python, is one history in either."""

from __future__ import annotations

import json
import os
import subprocess
from pathlib import Path
from typing import Any

import pytest
from conftest import on_sim, programmer

import tavoxlink
from tavoxlink import StoreRefused, open_store


@pytest.fixture(autouse=True)
def own_state(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> Path:
    """Nothing of a test reaches a real user's store, spool or configuration."""
    monkeypatch.setenv("XDG_STATE_HOME", str(tmp_path / "state"))
    monkeypatch.setenv("TAVOX_CONFIG", str(tmp_path / "none.conf"))
    monkeypatch.delenv("TAVOX_DB", raising=False)
    return tmp_path


def tavox(location: str, *arguments: str) -> subprocess.CompletedProcess[str]:
    return subprocess.run([os.environ["TAVOX_BINARY"], "--db", location, *arguments],
                          capture_output=True, text=True, check=False)


@on_sim({"programmers": [programmer(serial="5A170001"), programmer(serial="5A170002")]})
def test_a_boards_attempts_in_tavox_and_python_are_one_history() -> None:
    location = f"sqlite:{os.environ['XDG_STATE_HOME']}/history.db"
    done = tavox(location, "-q", "program", "Demo328P.PACK", "--unit", "P-1,P-2")
    assert done.returncode == 0, done.stderr
    with open_store(location) as store:
        # Then a test executive of its own reworks P-1 and records it.
        store.add_record({"time": "2099-01-01T08:00:00Z", "action": "program",
                          "programmer": "5A170002", "channel": 1, "project": "Demo328P.PACK",
                          "code": 2, "passed": True, "unit": "P-1", "rework": True,
                          "fingerprint": "ab" * 32, "station": "bench-py"})
        attempts = store.history("P-1")
        assert [(a["station"], a["rework"]) for a in attempts] == [
            (attempts[0]["station"], False), ("bench-py", True)]
        assert attempts[0]["programmer"] == "5A170001" and attempts[0]["unit"] == "P-1"
        assert attempts[0]["fingerprint"], "tavox recorded the card's release"
        assert attempts[1]["fingerprint"] == "ab" * 32
        assert [a["unit"] for a in store.history("P-2")] == ["P-2"]
        assert store.history("P-3") == []

        shown = tavox(location, "--json", "history", "P-1")
        assert shown.returncode == 0, shown.stderr
        assert json.loads(shown.stdout)["attempts"] == attempts

        # P-1 passed: tavox refuses it now unless the run is rework.
        refused = tavox(location, "-q", "-p", "5A170001", "program", "Demo328P.PACK", "--unit",
                        "P-1")
        assert refused.returncode == 2
        assert "the unit 'P-1' passed already" in refused.stderr
        assert "bench-py" in refused.stderr


@pytest.mark.parametrize("asked, error", [("", ValueError), (True, TypeError),
                                          (None, TypeError), (-1, ValueError)])
def test_history_asks_for_a_unit_or_a_number(tmp_path: Path, asked: Any,
                                             error: type[Exception]) -> None:
    with open_store(f"sqlite:{tmp_path / 'line.db'}") as store, pytest.raises(error):
        store.history(asked)


def test_history_by_serial_number(tmp_path: Path) -> None:
    with open_store(f"sqlite:{tmp_path / 'line.db'}") as store:
        store.add_record({"time": "2027-01-02T10:00:00Z", "action": "program", "code": 2,
                          "passed": True, "serial": 4711, "series": "board"})
        assert [a["serial"] for a in store.history(4711)] == [4711]
        assert [a["serial"] for a in store.history("4711")] == [4711]


@on_sim({"programmers": [programmer(serial="5A170001")]})
def test_program_with_a_unit_refuses_a_board_that_passed_unless_rework() -> None:
    location = f"sqlite:{os.environ['XDG_STATE_HOME']}/units.db"
    (found,) = tavoxlink.search()
    with open_store(location) as store:
        boards = store.series("units", start=1)
        done = found.program("Demo328P.PACK", series=boards, unit="Q-1")
        assert [(r["action"], r["unit"], r["rework"]) for r in done.records] == [
            ("program", "Q-1", False), ("verify", "Q-1", False)]
        with pytest.raises(StoreRefused, match="the unit 'Q-1' passed already"):
            found.program("Demo328P.PACK", series=boards, unit="Q-1")
        assert boards.state().issued == 0 and boards.state().next == 2, "no number drawn"
        again = found.program("Demo328P.PACK", series=boards, unit="Q-1", rework=True)
        assert all(r["rework"] for r in again.records)
        assert [(a["serial"], a["rework"]) for a in store.history("Q-1")] == [
            (1, False), (1, False), (2, True), (2, True)]
        with pytest.raises(ValueError, match="unit"):
            found.program("Demo328P.PACK", series=boards, unit="Q 2 ")
        with pytest.raises(ValueError, match="needs a series"):
            found.program("Demo328P.PACK", unit="Q-3")
    refused = tavox(location, "-q", "program", "Demo328P.PACK", "--unit", "Q-1")
    assert refused.returncode == 2 and "'Q-1' passed already" in refused.stderr
