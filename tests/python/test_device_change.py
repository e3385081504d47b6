# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Programmers plugged in and removed, heard through the callback."""

from __future__ import annotations

import threading
from typing import Callable

import pytest

import tavoxlink
from conftest import on_sim, programmer
from tavoxlink import DeviceChange

PLUGGING = {
    "programmers": [
        programmer(serial="00000001"),
        programmer(serial="00000002", unplug_at_ms=1500),
        programmer(serial="00000003", plug_in_at_ms=2500),
    ]
}


# Notified by every callback of these tests once it has noted what it heard.
heard_more = threading.Condition()


def wait_for(condition, seconds: float = 10.0) -> bool:
    """Waits until a callback made `condition` true, or `seconds` have passed."""
    with heard_more:
        return heard_more.wait_for(condition, timeout=seconds)


def noting(note: Callable[[DeviceChange], None]) -> Callable[[DeviceChange], None]:
    """A callback that notes each change with `note` and wakes the tests waiting for it."""

    def hear(change: DeviceChange) -> None:
        with heard_more:
            note(change)
            heard_more.notify_all()

    return hear


@on_sim(PLUGGING)
def test_arrivals_and_removals_reach_the_callback_and_a_new_search() -> None:
    heard: list[tuple[DeviceChange, bool]] = []
    def hear(change: DeviceChange) -> None:
        heard.append((change, threading.current_thread() is threading.main_thread()))

    tavoxlink.on_device_change(noting(hear))
    found = tavoxlink.search()
    assert [p.serial for p in found] == ["00000001", "00000002"]
    assert wait_for(lambda: len(heard) == 2)
    assert heard == [(DeviceChange.REMOVAL, False), (DeviceChange.ARRIVAL, False)]
    # The channels stay as they are until the next search.
    assert found[1].status().name == "progTimeOutErr"
    assert found[0].files()
    assert [p.serial for p in tavoxlink.search()] == ["00000001", "00000003"]


# The first programmer's cycle is longer than it stays; the second arrives after it went.
@on_sim({"programmers": [{"serial": "00000001", "unplug_at_ms": 1500},
                         programmer(serial="00000002", plug_in_at_ms=2500)]})
def test_no_callback_after_it_was_removed() -> None:
    heard: list[DeviceChange] = []
    tavoxlink.on_device_change(heard.append)
    tavoxlink.on_device_change(None)
    found = tavoxlink.search()
    # The cycle ends once the pulled programmer is noticed, so its removal has been reported.
    with pytest.raises(tavoxlink.TavoxError):
        found[0].program("Demo328P.PACK")
    # Changes are told one at a time, in order: once a new callback hears the later arrival,
    # the removal has gone past whatever callback there was.
    later: list[DeviceChange] = []
    tavoxlink.on_device_change(noting(later.append))
    assert wait_for(lambda: DeviceChange.ARRIVAL in later)
    tavoxlink.on_device_change(None)
    assert heard == []


@on_sim({"programmers": [programmer(unplug_at_ms=1500), programmer(unplug_at_ms=2000)]})
def test_a_callback_that_raises_keeps_the_next_ones_coming() -> None:
    heard: list[DeviceChange] = []

    def fails(change: DeviceChange) -> None:
        noting(heard.append)(change)
        raise RuntimeError("callback failed")

    tavoxlink.on_device_change(fails)
    found = tavoxlink.search()
    assert wait_for(lambda: heard == [DeviceChange.REMOVAL, DeviceChange.REMOVAL])
    assert [p.status().name for p in found] == ["progTimeOutErr", "progTimeOutErr"]
