# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Several programmers driven at once, one thread each."""

from __future__ import annotations

import threading
import time

import pytest

import tavoxlink
from conftest import on_sim, programmer
from tavoxlink import Code, TavoxError

# Slow enough that two cycles surely overlap when they run at once.
PACED = {"flash_page_ms": 20, "erase_ms": 5, "verify_page_ms": 1, "eeprom_page_ms": 1}


@on_sim({"programmers": [programmer(timing=PACED), programmer(timing=PACED)]})
def test_two_threads_program_two_programmers_at_once() -> None:
    found = tavoxlink.search()
    spans: dict[int, tuple[float, float]] = {}
    results: dict[int, tavoxlink.Result] = {}

    def work(p: tavoxlink.Programmer) -> None:
        begin = time.monotonic()
        results[p.channel] = p.program("Demo328P.PACK", serial=p.channel + 1)
        spans[p.channel] = (begin, time.monotonic())

    threads = [threading.Thread(target=work, args=(p,)) for p in found]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert {ch: r.code for ch, r in results.items()} == {0: Code.progDone, 1: Code.progDone}
    (a0, a1), (b0, b1) = spans[0], spans[1]
    assert a0 < b1 and b0 < a1, "the two cycles ran one after the other"
    for p in found:
        assert p.read_back("eeprom", 4) == bytes([p.channel + 1, 0, 0, 0])


@on_sim({"programmers": [programmer(), programmer(faults={"no_supply": True}), programmer()]})
def test_gang_returns_results_in_channel_order() -> None:
    found = tavoxlink.search()
    mixed = list(reversed(found))
    assert tavoxlink.gang(mixed, lambda p: p.serial) == ["5A170001", "5A170002", "5A170003"]

    results = tavoxlink.gang(mixed, lambda p: p.program("Demo328P.PACK"),
                             return_exceptions=True)
    assert isinstance(results[0], tavoxlink.Result) and results[0].code == Code.progDone
    assert isinstance(results[1], TavoxError) and results[1].name == "PwrDownErr"
    assert isinstance(results[2], tavoxlink.Result) and results[2].code == Code.progDone

    with pytest.raises(TavoxError) as caught:
        tavoxlink.gang(found, lambda p: p.program("Demo328P.PACK"))
    assert caught.value.channel == 1
    assert tavoxlink.gang([], lambda p: p) == []
