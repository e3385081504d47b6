# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Programmers plugged in and removed, heard through the callback."""

from __future__ import annotations

import threading
import time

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


def wait_for(condition, seconds: float = 10.0) -> bool:
    deadline = time.monotonic() + seconds
    while not condition() and time.monotonic() < deadline:
        time.sleep(0.02)
    return condition()


@on_sim(PLUGGING)
def test_arrivals_and_removals_reach_the_callback_and_a_new_search() -> None:
    heard: list[tuple[DeviceChange, bool]] = []
    def hear(change: DeviceChange) -> None:
        heard.append((change, threading.current_thread() is threading.main_thread()))

    tavoxlink.on_device_change(hear)
    found = tavoxlink.search()
    assert [p.serial for p in found] == ["00000001", "00000002"]
    assert wait_for(lambda: len(heard) == 2)
    assert heard == [(DeviceChange.REMOVAL, False), (DeviceChange.ARRIVAL, False)]
    # The channels stay as they are until the next search.
    assert found[1].status().name == "progTimeOutErr"
    assert found[0].files()
    assert [p.serial for p in tavoxlink.search()] == ["00000001", "00000003"]


@on_sim({"programmers": [programmer(unplug_at_ms=1500)]})
def test_no_callback_after_it_was_removed() -> None:
    heard: list[DeviceChange] = []
    tavoxlink.on_device_change(heard.append)
    tavoxlink.on_device_change(None)
    tavoxlink.search()
    time.sleep(2.5)
    assert heard == []


@on_sim({"programmers": [programmer(unplug_at_ms=1500), programmer(unplug_at_ms=2000)]})
def test_a_callback_that_raises_keeps_the_next_ones_coming() -> None:
    heard: list[DeviceChange] = []

    def fails(change: DeviceChange) -> None:
        heard.append(change)
        raise RuntimeError("callback failed")

    tavoxlink.on_device_change(fails)
    found = tavoxlink.search()
    assert wait_for(lambda: heard == [DeviceChange.REMOVAL, DeviceChange.REMOVAL])
    assert [p.status().name for p in found] == ["progTimeOutErr", "progTimeOutErr"]
