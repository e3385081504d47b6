# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: MIT

"""A production test: program every board in the gang with its own serial number, drawn from a
series of the line's record store, read the number back from the chip and check it. Each board's
record (pass or fail, its number) goes into the store, where `tavox report` counts it.

    TAVOX_PROJECT=Board.pack TAVOX_SERIES=board-a python3 -m pytest test_production.py

The store is the one tavox uses (TAVOX_DB, else /etc/tavox/tavox.conf, else the default SQLite
file), so this tester, tavox and the gang stations of a line share the series and never give a
number twice; a second run goes on where the first stopped. A new series starts at
TAVOX_FIRST_SERIAL (1000). On virtual programmers: TAVOX_SIM=4 (their numbers are used up too,
and their records are marked simulated).
"""

from __future__ import annotations

import os
import struct
from typing import Iterator, Optional

import pytest

import tavoxlink

PROJECT = os.environ.get("TAVOX_PROJECT", "Demo328P.PACK")
SERIES = os.environ.get("TAVOX_SERIES", "example-boards")
FIRST_SERIAL = int(os.environ.get("TAVOX_FIRST_SERIAL", "1000"))
SERIAL_ADDRESS = 0  # where the firmware expects its serial number in the EEprom


@pytest.fixture(scope="module")
def programmers() -> list[tavoxlink.Programmer]:
    found = tavoxlink.search()
    if not found:
        pytest.skip("no programmer found")
    return found


@pytest.fixture(scope="module")
def series() -> Iterator[tavoxlink.Series]:
    with tavoxlink.open_store() as store:
        yield store.series(SERIES, start=FIRST_SERIAL)


def program_board(p: tavoxlink.Programmer,
                  series: tavoxlink.Series) -> tuple[bool, str, Optional[int]]:
    """Programs one board with the series' next number, verified with it in place, and reads
    the number back; (passed, what happened, the number)."""
    try:
        done = p.program(PROJECT, series=series, serial_address=SERIAL_ADDRESS)
        stored = p.read_back("eeprom", 4, address=SERIAL_ADDRESS)
    except tavoxlink.TavoxError as error:
        return False, f"{error.name}: {error.text}", getattr(error.result, "serial", None)
    if stored != struct.pack("<I", done.serial):
        return False, f"serial read back as {stored.hex()}", done.serial
    return True, "ok", done.serial


def test_boards_get_programmed_with_their_serial_numbers(
        programmers: list[tavoxlink.Programmer], series: tavoxlink.Series) -> None:
    outcomes = tavoxlink.gang(programmers, lambda p: program_board(p, series))
    for p, (passed, detail, serial) in zip(programmers, outcomes):
        print(f"channel {p.channel} ({p.serial}): #{serial} {'PASS' if passed else 'FAIL'} "
              f"{detail}")
    numbers = [serial for _, _, serial in outcomes if serial is not None]
    assert len(set(numbers)) == len(numbers), f"a number twice: {numbers}"
    failed = [f"channel {p.channel}: {detail}"
              for p, (passed, detail, _) in zip(programmers, outcomes) if not passed]
    assert not failed, "; ".join(failed)
