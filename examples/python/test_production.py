# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: MIT

"""A production test: program every board in the gang with its own serial number, read the
number back from the chip and record pass or fail, one CSV line per board.

    TAVOX_PROJECT=Board.pack TAVOX_FIRST_SERIAL=1000 python3 -m pytest test_production.py

On virtual programmers: TAVOX_SIM=4 python3 -m pytest test_production.py
"""

from __future__ import annotations

import csv
import datetime
import os
import struct
from pathlib import Path

import pytest

import tavoxlink

PROJECT = os.environ.get("TAVOX_PROJECT", "Demo328P.PACK")
FIRST_SERIAL = int(os.environ.get("TAVOX_FIRST_SERIAL", "1000"))
RECORDS = Path(os.environ.get("TAVOX_RECORDS", "production-records.csv"))
SERIAL_ADDRESS = 0  # where the firmware expects its serial number in the EEprom


@pytest.fixture(scope="module")
def programmers() -> list[tavoxlink.Programmer]:
    found = tavoxlink.search()
    if not found:
        pytest.skip("no programmer found")
    return found


def program_board(p: tavoxlink.Programmer, serial: int) -> tuple[bool, str]:
    """Programs one board and checks its serial number; (passed, what happened)."""
    try:
        p.program(PROJECT, serial=serial, serial_address=SERIAL_ADDRESS)
        stored = p.read_back("eeprom", 4, address=SERIAL_ADDRESS)
    except tavoxlink.TavoxError as error:
        return False, f"{error.name}: {error.text}"
    if stored != struct.pack("<I", serial):
        return False, f"serial read back as {stored.hex()}"
    return True, "ok"


def record(rows: list[dict[str, object]]) -> None:
    new = not RECORDS.exists()
    with RECORDS.open("a", newline="", encoding="utf-8") as out:
        writer = csv.DictWriter(out, fieldnames=["time", "programmer", "channel", "project",
                                                 "serial", "result", "detail"])
        if new:
            writer.writeheader()
        writer.writerows(rows)


def test_boards_get_programmed_with_their_serial_numbers(
        programmers: list[tavoxlink.Programmer]) -> None:
    serials = {p.channel: FIRST_SERIAL + i for i, p in enumerate(programmers)}
    outcomes = tavoxlink.gang(programmers, lambda p: program_board(p, serials[p.channel]))
    now = datetime.datetime.now().isoformat(timespec="seconds")
    record([
        {"time": now, "programmer": p.serial, "channel": p.channel, "project": PROJECT,
         "serial": serials[p.channel], "result": "PASS" if passed else "FAIL", "detail": detail}
        for p, (passed, detail) in zip(programmers, outcomes)
    ])
    failed = [f"channel {p.channel}: {detail}"
              for p, (passed, detail) in zip(programmers, outcomes) if not passed]
    assert not failed, "; ".join(failed)
