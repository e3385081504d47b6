# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The record store from Python: series, records and the report through the line layer, and
boards programmed with numbers drawn from a series."""

from __future__ import annotations

import datetime
import json
import os
import struct
import subprocess
from pathlib import Path
from typing import Any, Callable

import pytest
from conftest import on_sim, programmer

import tavoxlink
from tavoxlink import (SeriesNotFound, StoreRefused, TavoxError, open_store)

PROJECT = "Demo328P.PACK"  # an ATmega328P: 1 KiB of EEprom


@pytest.fixture(autouse=True)
def own_state(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> Path:
    """Nothing of a test reaches a real user's store, spool or configuration."""
    monkeypatch.setenv("XDG_STATE_HOME", str(tmp_path / "state"))
    monkeypatch.setenv("TAVOX_CONFIG", str(tmp_path / "none.conf"))
    monkeypatch.delenv("TAVOX_DB", raising=False)
    return tmp_path


def record(**fields: Any) -> dict[str, Any]:
    """A record as `tavox --json` writes one, with `fields` on top."""
    base = {"time": "2027-01-02T10:00:00.000Z", "programmer": "5A170001", "channel": 0,
            "action": "program", "project": "DEMO.PACK", "serial": None, "phases": [],
            "result": "progDone", "code": 2, "text": "done", "passed": True, "duration_ms": 900,
            "simulated": False}
    return {**base, **fields}


def tavox_report(location: str, *arguments: str) -> dict[str, Any]:
    """What `tavox report --json` gives for the store at `location`."""
    done = subprocess.run([os.environ["TAVOX_BINARY"], "--db", location, "--json", "report",
                           *arguments], capture_output=True, text=True, check=True,
                          env={**os.environ, "TAVOX_SIM": ""})
    return json.loads(done.stdout)


def test_series_records_and_report_round_trip(tmp_path: Path) -> None:
    location = f"sqlite:{tmp_path / 'line.db'}"
    with open_store(location) as store:
        assert store.location == location
        boards = store.series("board-a", start=1000, step=10, end=1030)
        assert (boards.issue("5A170001", 0, "DEMO.PACK"), boards.issue(channel=1)) == (1000, 1010)
        boards.settle(1000)
        boards.settle(1010, returned=True)
        assert boards.issue() == 1010  # the returned number first
        state = boards.state()
        assert (state.start, state.step, state.end, state.next) == (1000, 10, 1030, 1020)
        assert (state.issued, state.used, state.returned) == (1, 1, 0)

        store.add_record(record(serial=1000, series="board-a", phases=["erase", "prog Flash"]))
        store.add_record(record(time="2027-01-02T11:00:00Z", code=27, result="VerifyErr",
                                text="Verify error", passed=False))
        store.add_record(record(time="2026-12-01T08:00:00Z", project="OLD.PACK"))
        store.add_record(record(time="2027-01-02T12:00:00Z", simulated=True))

        everything = store.report()
        assert everything == tavox_report(location)
        assert everything["programming"] == [
            {"project": "DEMO.PACK", "passed": 1, "failed": 1, "first_pass_yield": 0.5},
            {"project": "OLD.PACK", "passed": 1, "failed": 0, "first_pass_yield": 1.0}]
        assert [s["name"] for s in everything["serial_numbers"]] == ["board-a"]

        recent = store.report(since="2027-01-01", project="DEMO.PACK", include_simulated=True)
        assert recent == tavox_report(location, "--since", "2027-01-01", "--project",
                                      "DEMO.PACK", "--include-simulated")
        assert recent["since"] == "2027-01-01T00:00:00.000Z"
        assert recent["programming"] == [
            {"project": "DEMO.PACK", "passed": 2, "failed": 1, "first_pass_yield": 2 / 3}]

    # The numbers are the store's, not the handle's: another opening sees them.
    with open_store(tmp_path / "line.db") as again:
        assert again.series("board-a").state() == state


@pytest.mark.parametrize("since, stored", [
    ("2027-01-02T10:30", "2027-01-02T10:30:00.000Z"),
    ("2027-01-02T10:30:15.250Z", "2027-01-02T10:30:15.250Z"),
    (datetime.date(2027, 1, 2), "2027-01-02T00:00:00.000Z"),
    (datetime.datetime(2027, 1, 2, 11, 30, tzinfo=datetime.timezone(datetime.timedelta(hours=1))),
     "2027-01-02T10:30:00.000Z"),
])
def test_report_bounds_in_every_form_end_up_in_utc(tmp_path: Path, since: Any,
                                                   stored: str) -> None:
    with open_store(f"sqlite:{tmp_path / 'line.db'}") as store:
        assert store.report(since=since)["since"] == stored


def test_report_span_back_from_now(tmp_path: Path) -> None:
    with open_store(f"sqlite:{tmp_path / 'line.db'}") as store:
        store.add_record(record(time=datetime.datetime.now(datetime.timezone.utc).strftime(
            "%Y-%m-%dT%H:%M:%SZ"), project="NOW.PACK"))
        store.add_record(record(time="2027-01-02T10:00:00Z", project="THEN.PACK"))
        for since in ("8h", datetime.timedelta(hours=8)):
            projects = [p["project"] for p in store.report(since=since)["programming"]]
            assert projects == ["NOW.PACK"], since


Refusal = Callable[[tavoxlink.Store], object]


@pytest.mark.parametrize("what, call, error, says", [
    ("another step", lambda s: s.series("board-a", start=1, step=2), StoreRefused, "step 1"),
    ("another end", lambda s: s.series("board-a", start=1, end=2), StoreRefused, "no end"),
    ("no such series", lambda s: s.series("board-b"), SeriesNotFound, "board-b"),
    ("a step without its start", lambda s: s.series("board-a", step=2), ValueError, "start"),
    ("a step of 0", lambda s: s.series("board-c", start=1, step=0), ValueError, "step"),
    ("an end below the start", lambda s: s.series("board-c", start=9, end=8), ValueError, "end"),
    ("a negative start", lambda s: s.series("board-c", start=-1), ValueError, "start"),
    ("a series of no name", lambda s: s.series("", start=1), ValueError, "name"),
    ("a record without its time", lambda s: s.add_record({"action": "program", "code": 2,
                                                         "passed": True}), ValueError, "time"),
    ("a record of local time", lambda s: s.add_record(record(time="2027-01-02T10:00:00+01:00")),
     ValueError, "time"),
    ("a record with a field of no kind", lambda s: s.add_record(record(sn=5)), ValueError, "sn"),
    ("a since that is no time", lambda s: s.report(since="yesterday"), ValueError, "yesterday"),
    ("a since of another kind", lambda s: s.report(since=5), TypeError, "since"),
])
def test_refusals_say_what_is_wrong(tmp_path: Path, what: str, call: Refusal,
                                    error: type[Exception], says: str) -> None:
    with open_store(f"sqlite:{tmp_path / 'line.db'}") as store:
        store.series("board-a", start=1)
        with pytest.raises(error, match=says):
            call(store)
        assert store.series("board-a").state().next == 1, what


def test_series_at_its_end_issues_nothing(tmp_path: Path) -> None:
    with open_store(f"sqlite:{tmp_path / 'line.db'}") as store:
        last = store.series("short", start=5, end=6)
        assert [last.issue(), last.issue()] == [5, 6]
        with pytest.raises(StoreRefused):
            last.issue()
        assert last.state().issued == 2


def test_open_store_chooses_as_tavox_does(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    config = tmp_path / "tavox.conf"
    config.write_text(f"db = sqlite:{tmp_path / 'configured.db'}\n")
    config.chmod(0o600)
    monkeypatch.setenv("TAVOX_CONFIG", str(config))
    with open_store() as store:
        assert store.location == f"sqlite:{tmp_path / 'configured.db'}"
    monkeypatch.setenv("TAVOX_DB", f"sqlite:{tmp_path / 'environment.db'}")
    with open_store() as store:
        assert store.location == f"sqlite:{tmp_path / 'environment.db'}"
    with open_store(f"sqlite:{tmp_path / 'given.db'}") as store:
        assert store.location == f"sqlite:{tmp_path / 'given.db'}"

    for wrong in ("postgresql://line:hunter2@db/production", "mysql://db/x", ""):
        with pytest.raises(ValueError) as refused:
            open_store(wrong)
        assert "hunter2" not in str(refused.value)


def test_a_closed_store_refuses_calls(tmp_path: Path) -> None:
    store = open_store(f"sqlite:{tmp_path / 'line.db'}")
    boards = store.series("board-a", start=1)
    store.close()
    store.close()
    with pytest.raises(ValueError, match="closed"):
        boards.issue()


# -- boards programmed with numbers from a series --------------------------------------------

GANG = {"programmers": [programmer(serial=f"5A17000{i}") for i in range(4)]}


@on_sim(GANG)
def test_a_gang_draws_writes_verifies_and_records_distinct_numbers() -> None:
    location = f"sqlite:{os.environ['XDG_STATE_HOME']}/gang.db"
    found = tavoxlink.search()
    with open_store(location) as store:
        boards = store.series("gang", start=0x10203040, step=3)
        phases: dict[int, list[str]] = {p.channel: [] for p in found}
        done = tavoxlink.gang(found, lambda p: p.program(
            PROJECT, series=boards, serial_address=0x20, progress=phases[p.channel].append))
        numbers = [d.serial for d in done]
        assert sorted(numbers) == [0x10203040 + 3 * i for i in range(4)]
        for p, d in zip(found, done):
            assert d.code == tavoxlink.Code.progDone
            assert p.read_back("eeprom", 4, address=0x20) == struct.pack("<I", d.serial)
            assert [r["action"] for r in d.records] == ["program", "verify"]
            assert all(r["serial"] == d.serial and r["simulated"] for r in d.records)
            assert phases[p.channel], "no phase shown"
        state = boards.state()
        assert (state.used, state.issued, state.returned, state.next) == (
            4, 0, 0, 0x10203040 + 12)
        report = store.report(include_simulated=True)
        assert {"project": PROJECT, "action": "verify", "result": "progDone", "passed": True,
                "devices": 4} in report["results"]
        assert store.report()["results"] == []  # made on virtual programmers


@on_sim({"programmers": [programmer(faults={"wrong_signature": True}),
                         programmer(faults={"verify_error": True}),
                         programmer()]})
def test_a_failed_board_settles_its_number_as_tavox_does() -> None:
    location = f"sqlite:{os.environ['XDG_STATE_HOME']}/failed.db"
    never, chip, fine = tavoxlink.search()
    with open_store(location) as store:
        boards = store.series("failing", start=1)
        with pytest.raises(TavoxError) as refused:  # the project did not open: never reached
            never.program(PROJECT, series=boards)
        assert (refused.value.name, refused.value.result.serial) == ("SignatureErr", 1)
        assert boards.state().returned == 1
        with pytest.raises(TavoxError) as failed:  # given back, and now the chip ended: used
            chip.program(PROJECT, series=boards)
        assert (failed.value.name, failed.value.result.serial) == ("VerifyErr", 1)
        assert fine.program(PROJECT, series=boards, verify=False).serial == 2
        state = boards.state()
        assert (state.used, state.returned, state.issued, state.next) == (2, 0, 0, 3)
        assert len(store.report(include_simulated=True)["results"]) == 3


@on_sim({"programmers": [programmer()]})
def test_wrong_serial_options_touch_neither_series_nor_board() -> None:
    location = f"sqlite:{os.environ['XDG_STATE_HOME']}/wrong.db"
    (p,) = tavoxlink.search()
    with open_store(location) as store:
        boards = store.series("board-a", start=1)
        for wrong in [
            dict(serial_format="bcd"),
            dict(serial_format="ascii", serial_width=33),
            dict(serial_address=1022),  # 4 bytes past the 1 KiB of EEprom
            dict(serial_address=254, serial_format="ascii"),  # across a page
            dict(serial_area="userrow"),  # the part has none
            dict(serial=7),
        ]:
            with pytest.raises(ValueError):
                p.program(PROJECT, series=boards, **wrong)
        with pytest.raises(SeriesNotFound):
            p.program(PROJECT, series=tavoxlink.Series(store, "nowhere"))
        assert boards.state().next == 1
        assert store.report(include_simulated=True)["results"] == []
