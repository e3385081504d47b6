# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Following a cycle on a fast chip, on a virtual clock: each GetProgStatus takes one change of
phase, so follow() asks again at once after a new phase and sees the end within one poll period
of the programmer's last status byte, however many phases came before."""

from __future__ import annotations

from types import SimpleNamespace
from typing import Optional

import pytest

from tavoxlink import _cycle
from tavoxlink._results import Code, Result

PHASES = [(Code.eraChip, "erase Chip"), (Code.prgFlash, "prog Flash"),
          (Code.prgEEp, "prog EEprom"), (Code.prgUsrRow, "prog UsrRow")]
DONE = (Code.progDone, "operation successful")


class FastProgrammer:
    """The status poll as the library runs it, on a clock of its own: the programmer's status
    bytes come at given times, and each call takes at most one of them."""

    def __init__(self, bytes_at: list[tuple[float, tuple[int, str]]]) -> None:
        self.now = 0.0
        self.pending = list(bytes_at)
        self.status = Result(Code.resOk, "programming")
        self.calls = 0

    # time.monotonic and time.sleep of the module under test
    def monotonic(self) -> float:
        return self.now

    def sleep(self, seconds: float) -> None:
        self.now += seconds

    def get_prog_status(self, _function: object, _channel: int) -> Result:
        self.calls += 1
        if self.pending and self.pending[0][0] <= self.now:
            _, (code, text) = self.pending.pop(0)
            self.status = Result(code, text)
        return self.status


@pytest.fixture
def programmer(monkeypatch: pytest.MonkeyPatch):
    def make(bytes_at: list[tuple[float, tuple[int, str]]]) -> FastProgrammer:
        fake = FastProgrammer(bytes_at)
        monkeypatch.setattr(_cycle, "time", fake)
        monkeypatch.setattr(_cycle, "call", fake.get_prog_status)
        monkeypatch.setattr(_cycle, "lib", SimpleNamespace(GetProgStatus=None))
        return fake
    return make


@pytest.mark.parametrize("phases", [1, 2, 4])
def test_the_end_comes_within_one_poll_period_of_the_last_status_byte(programmer, phases):
    # Every phase and the end within 20 ms, polled every 50 ms.
    steps = PHASES[:phases] + [DONE]
    fake = programmer([(0.004 * (i + 1), step) for i, step in enumerate(steps)])
    shown: list[str] = []
    end = _cycle.follow(0, poll=0.05, timeout=60, progress=shown.append)
    assert end.code == Code.progDone
    assert shown == [text for _, text in PHASES[:phases]]
    last_byte = 0.004 * len(steps)
    assert fake.now <= last_byte + 0.05


def test_a_poll_that_shows_nothing_new_waits_one_period(programmer):
    fake = programmer([(0.0, PHASES[1]), (1.0, DONE)])
    end = _cycle.follow(0, poll=0.1, timeout=60, progress=None)
    assert end.code == Code.progDone
    # One poll after the phase, then one a period until the end: no busy polling meanwhile.
    assert fake.calls <= 2 + round(1.0 / 0.1) + 1
    assert 1.0 <= fake.now <= 1.1 + 1e-9


def test_a_programmer_that_never_stops_changing_phase_still_pauses_and_times_out(programmer):
    flapping: list[tuple[float, tuple[int, str]]] = [
        (0.0, PHASES[i % 2]) for i in range(100_000)]
    fake = programmer(flapping)
    end: Optional[Result] = _cycle.follow(0, poll=0.05, timeout=1, progress=None)
    assert end.code == Code.progTimeOutErr
    assert fake.now >= 1


def test_busy_says_nothing_of_the_cycle_and_is_asked_again(programmer):
    # Another call held the channel for a while: the cycle goes on, "Busy" is no phase.
    busy = (Code.progBusy, "Busy")
    fake = programmer([(0.0, PHASES[1]), (0.05, busy), (0.2, PHASES[1]), (0.3, DONE)])
    shown: list[str] = []
    end = _cycle.follow(0, poll=0.05, timeout=60, progress=shown.append)
    assert end == Result(Code.progDone, "operation successful")
    assert shown == ["prog Flash"]
    assert fake.now >= 0.3


@pytest.mark.parametrize("answer, timeout, end", [
    # No channel list: the cycle can no longer be followed.
    ((Code.progBusy, "USB not connected!!"), 60,
     Result(Code.progBusy, "USB not connected!!")),
    # Busy for ever: the time-out ends it.
    ((Code.progBusy, "Busy"), 1, Result(Code.progTimeOutErr, "no end of the cycle within 1 s")),
])
def test_a_busy_channel_ends_only_without_a_channel_list_or_at_the_time_out(
        programmer, answer, timeout, end):
    fake = programmer([(0.0, PHASES[1]), (0.05, answer)])
    assert _cycle.follow(0, poll=0.05, timeout=timeout, progress=None) == end
    assert fake.now < timeout + 0.1


@pytest.mark.parametrize("code, running", [
    (Code.resOk, True), (Code.eraChip, True), (Code.prgFlash, True), (Code.verifyUsrRow, True),
    (Code.progDone, False), (Code.progBusy, False), (Code.VerifyErr, False),
    (Code.progTimeOutErr, False), (Code.resNone, False),
])
def test_is_running_reads_a_code_as_the_line_layer_does(code, running):
    assert _cycle.is_running(code) is running
