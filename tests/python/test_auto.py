# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Unattended programming: the per-channel rules on scripted targets, threads and stop."""

from __future__ import annotations

import itertools
import sys
import threading
from typing import Optional, Union

import pytest

import tavoxlink
from conftest import on_sim, programmer
from tavoxlink import Board, Code, Result, State, TavoxError
from tavoxlink._auto import (Channel, ChannelOut, Debouncer, ProgrammerTarget, SerialSeries,
                            run_channels)

DONE = Result(Code.progDone, "operation successful")
PULLED = Result(Code.PwrDownErr, "device power down")


class ScriptedTarget:
    """A socket that answers presence from a script ('1' in, '0' out, 'L' programmer lost) and
    cycles with the given results; each read and cycle moves the shared clock on."""

    def __init__(self, reads: str, results: Optional[list[Result]] = None, *,
                 channel: int = 0, cycle_s: float = 2.0) -> None:
        self.channel = channel
        self.programmer = f"5A17000{channel + 1}"
        self.reads = list(reads)
        self.results = list(results or [])
        self.cycle_s = cycle_s
        self.now = 0.0
        self.cycles: list[Union[int, bytes, None]] = []

    def clock(self) -> float:
        return self.now

    def present(self) -> bool:
        self.now += 0.25
        read = self.reads.pop(0) if self.reads else "0"
        if read == "L":
            raise TavoxError(Result(Code.noProg, "programmer not found"), self.channel, "probe")
        if read == "?":  # a half-in board: the target does not answer properly
            raise TavoxError(Result(Code.progTimeOutErr, "communication error"), self.channel,
                             "probe")
        return read == "1"

    def program(self, serial: Union[int, bytes, None]) -> Result:
        self.cycles.append(serial)
        self.now += self.cycle_s
        result = self.results.pop(0) if self.results else DONE
        if result.code != Code.progDone:
            raise TavoxError(result, self.channel, "ProgDevice")
        return result


def run_script(target: ScriptedTarget, serials=None) -> tuple[Channel, list[Board], list[State]]:
    boards: list[Board] = []
    states: list[State] = []
    channel = Channel(target, serials=serials, on_board=boards.append,
                      on_state=lambda ch, state, text: states.append(state), clock=target.clock)
    while target.reads and channel.state is not State.LOST:
        channel.step()
    channel.finish()
    return channel, boards, states


@pytest.mark.parametrize(
    ("reads", "changes"),
    [
        ("0011", [1, 3]),  # settled by the second agreeing read
        ("0101", []),  # one read alone never counts
        ("110100", [1, 5]),  # a single absent read inside a present run is bounce
        ("1?1", []),  # a read that tells nothing breaks a run
        ("1?11", [3]),
        ("1111", [1]),  # nothing new to settle
    ],
)
def test_debouncer_needs_two_agreeing_reads(reads: str, changes: list[int]) -> None:
    debouncer = Debouncer()
    read = {"1": True, "0": False, "?": None}
    assert [i for i, r in enumerate(reads) if debouncer.feed(read[r])] == changes


@pytest.mark.parametrize(
    ("reads", "results", "cycles", "outcomes"),
    [
        # one board in and out, then a second: one cycle each, never two for one board
        ("0111111100011111100", [], 2, [True, True]),
        # a board that bounces in its socket starts nothing
        ("0101001010", [], 0, []),
        # a half-in board whose target does not answer starts nothing
        ("0?1?1?00", [], 0, []),
        # a failed board stays in: no retry; taken out and put back: a second cycle
        ("01111111100111100", [PULLED, DONE], 2, [False, True]),
        # a board pulled mid-cycle fails, is recorded, and the next board is programmed
        ("0110011100", [PULLED], 2, [False, True]),
    ],
)
def test_one_cycle_per_board(reads: str, results: list[Result], cycles: int,
                             outcomes: list[bool]) -> None:
    target = ScriptedTarget(reads, results)
    channel, boards, _ = run_script(target)
    assert len(target.cycles) == cycles
    assert [b.passed for b in boards] == outcomes
    assert all(b.gone_s is not None for b in boards)
    assert channel.state is State.ARMED
    assert (channel.summary.passed, channel.summary.failed) == (outcomes.count(True),
                                                                outcomes.count(False))


def test_board_times_run_from_present_to_done_to_gone() -> None:
    # reads every 0.25 s: in from the second (0.5 s), a cycle of 2 s after the third (done at
    # 2.75 s), out from the sixth (3.5 s)
    target = ScriptedTarget("0111100", cycle_s=2.0)
    _, boards, states = run_script(target)
    assert len(boards) == 1
    board = boards[0]
    assert board.present_s == pytest.approx(2.25)
    assert board.gone_s == pytest.approx(0.75)
    assert board.channel == 0 and board.programmer == "5A170001"
    assert states == [State.PROGRAMMING, State.PASSED, State.ARMED]


def test_board_still_inside_at_the_end_is_reported_without_gone_time() -> None:
    _, boards, _ = run_script(ScriptedTarget("0111"))
    assert len(boards) == 1 and boards[0].passed and boards[0].gone_s is None


def test_a_board_is_reported_done_at_its_cycle_end_before_it_is_taken_out() -> None:
    target = ScriptedTarget("0111100")
    done: list[tuple[Board, State]] = []
    channel = Channel(target, serials=None, on_board=None, on_state=None, clock=target.clock,
                      on_done=lambda board: done.append((board, channel.state)))
    while target.reads:
        channel.step()
    assert len(done) == 1
    board, state = done[0]
    assert board.passed and board.gone_s is None
    assert board.present_s == pytest.approx(2.25)
    assert state is State.PROGRAMMING  # still in the socket, its cycle just ended


@pytest.mark.parametrize(
    ("reads", "results", "reported", "text"),
    [
        # the probe finds no programmer: out before any board
        ("00L11", [], [], "programmer not found"),
        # the card fails during a cycle: that board is recorded, then the channel is out
        ("011111", [Result(Code.MMCnoMedia, "no media")], [False], "no media"),
    ],
)
def test_lost_programmer_or_card_takes_the_channel_out(reads: str, results: list[Result],
                                                       reported: list[bool], text: str) -> None:
    target = ScriptedTarget(reads, results)
    channel, boards, states = run_script(target)
    assert channel.state is State.LOST and channel.summary.text == text
    assert states[-1] is State.LOST
    assert [b.passed for b in boards] == reported
    assert len(target.cycles) == len(reported)


def test_serial_numbers_go_once_to_each_cycle_failed_ones_included() -> None:
    series = SerialSeries(itertools.count(1000))
    first = ScriptedTarget("011001100110", [DONE, PULLED, DONE])
    _, boards, _ = run_script(first, series)
    second = ScriptedTarget("0110", channel=1)
    _, more, _ = run_script(second, series)
    assert [(b.serial, b.passed) for b in boards + more] == [
        (1000, True), (1001, False), (1002, True), (1003, True)]


def test_exhausted_series_fails_the_board_without_a_cycle() -> None:
    target = ScriptedTarget("0110011", [])
    _, boards, _ = run_script(target, SerialSeries([7]))
    assert [(b.serial, b.result.code) for b in boards] == [(7, Code.progDone),
                                                           (None, Code.limitExc)]
    assert target.cycles == [7]


class GatedTarget:
    """A socket whose board is always in and whose cycle runs until the test opens its gate."""

    def __init__(self, channel: int, gate: Optional[threading.Event]) -> None:
        self.channel = channel
        self.programmer = f"P{channel}"
        self.gate = gate
        self.started = threading.Event()

    def present(self) -> bool:
        return True

    def program(self, serial: Union[int, bytes, None]) -> Result:
        self.started.set()
        if self.gate is not None:
            assert self.gate.wait(10)
        return DONE


def test_channels_do_not_wait_for_each_other_and_stop_ends_running_cycles() -> None:
    gate = threading.Event()
    slow, quick = GatedTarget(0, gate), GatedTarget(1, None)
    boards: list[Board] = []
    lock = threading.Lock()

    def record(board: Board) -> None:
        with lock:
            boards.append(board)

    channels = [Channel(t, serials=None, on_board=record, on_state=None) for t in (slow, quick)]
    stop = threading.Event()
    runner = threading.Thread(target=run_channels, args=(channels,),
                              kwargs={"poll": 0.001, "stop": stop})
    runner.start()
    assert slow.started.wait(10) and quick.started.wait(10)
    # the quick channel ended its cycle while the slow one still runs
    for _ in range(1000):
        if channels[1].state is State.PASSED:
            break
        threading.Event().wait(0.01)
    assert channels[1].state is State.PASSED and channels[0].state is State.PROGRAMMING
    stop.set()
    gate.set()  # the running cycle ends; the run waits for it
    runner.join(10)
    assert not runner.is_alive()
    assert sorted((b.channel, b.passed, b.gone_s) for b in boards) == [(0, True, None),
                                                                      (1, True, None)]


# Two boards per socket: in at 0.5 s and 3.5 s, each out again 2 s later.
SWAPS = {"present": False, "toggle_at_ms": [500, 2500, 3500, 5500]}


@on_sim({"programmers": [programmer(board=SWAPS), programmer(board=SWAPS),
                         programmer(board=SWAPS, faults={"wrong_signature": True})]})
def test_auto_on_virtual_programmers_programs_each_board_once() -> None:
    found = tavoxlink.search()
    boards: list[Board] = []
    lock = threading.Lock()
    stop = threading.Event()

    def record(board: Board) -> None:
        with lock:
            boards.append(board)
            if len(boards) == 6:  # every board of the bench has been taken out
                stop.set()

    summary = tavoxlink.auto(found, "Demo328P.PACK", on_board=record,
                             serials=itertools.count(1000), poll=0.1, stop=stop, duration=30.0)
    assert [(s.channel, s.passed, s.failed, s.state) for s in summary] == [
        (0, 2, 0, State.ARMED), (1, 2, 0, State.ARMED), (2, 0, 2, State.ARMED)]
    by_channel = sorted((b.channel, b.passed) for b in boards)
    assert by_channel == [(0, True), (0, True), (1, True), (1, True), (2, False), (2, False)]
    assert sorted(b.serial for b in boards) == list(range(1000, 1006))
    for board in boards:
        assert board.gone_s is not None and 0 < board.gone_s < 2.5
        assert 0 < board.present_s < 2.0
    assert {b.result.name for b in boards if not b.passed} == {"SignatureErr"}


@on_sim({"programmers": [programmer(unplug_at_ms=3000, board={"present": False}),
                         programmer(board={"present": False})]})
@pytest.mark.parametrize("project", ["Demo328P.PACK", "DemoX128.PACK"])  # own supply, the Tavo's
def test_auto_takes_an_unplugged_programmer_out_for_its_programmer(project: str) -> None:
    states: list[tuple[int, State, str]] = []
    stop = threading.Event()

    def changed(channel: int, state: State, text: str) -> None:
        states.append((channel, state, text))
        if state is State.LOST:
            stop.set()

    summary = tavoxlink.auto(tavoxlink.search(), project, poll=0.1, stop=stop, duration=30.0,
                             on_state=changed)
    assert [(s.channel, s.state) for s in summary] == [(0, State.LOST), (1, State.ARMED)]
    assert states == [(0, State.LOST, "communication error")]


class Fault(Exception):
    """What a test engineer's callback raises: a record that cannot be written, say."""


def run_to_the_end(channels: list[Channel]) -> Optional[BaseException]:
    """Runs the channels as auto does; the exception run_channels raised, if any."""
    try:
        run_channels(channels, poll=0.001, stop=threading.Event(), duration=10.0)
    except Exception as error:  # noqa: BLE001 - the test looks at it
        return error
    return None


class ScriptFaultTarget(ScriptedTarget):
    """A socket whose cycle fails on the script's own argument, before anything is sent."""

    def program(self, serial: Union[int, bytes, None]) -> Result:
        self.cycles.append(serial)
        raise ValueError("serial: 4294967296 does not fit 32 bits")


def raise_fault(*arguments: object) -> None:
    raise Fault(f"no record for {arguments}")


@pytest.mark.parametrize(
    ("where", "target_type", "reads", "raised", "state", "counts"),
    [
        # the record of a board cannot be written: the board still counts, the line stops
        ("on_done", ScriptedTarget, "0111111", Fault, State.PASSED, (1, 0)),
        ("on_board", ScriptedTarget, "01100111", Fault, State.ARMED, (1, 0)),
        ("on_state", ScriptedTarget, "0111111", Fault, State.PROGRAMMING, (0, 0)),
        # the script's own argument fails the board without a cycle
        (None, ScriptFaultTarget, "0111111", ValueError, State.FAILED, (0, 1)),
    ],
)
def test_an_exception_in_a_callback_stops_the_line_and_reaches_the_caller(
        where: Optional[str], target_type: type, reads: str, raised: type, state: State,
        counts: tuple[int, int]) -> None:
    target = target_type(reads)
    boards: list[Board] = []
    callbacks = {"on_done": None, "on_board": boards.append, "on_state": None}
    if where is not None:
        callbacks[where] = raise_fault
    channel = Channel(target, serials=SerialSeries(itertools.count(1000)), clock=target.clock,
                      **callbacks)
    error = run_to_the_end([channel])
    assert isinstance(error, raised)
    assert len(target.cycles) <= 1  # no board after the fault
    assert target.reads, "the line ran on after the fault"
    assert channel.state is state
    assert (channel.summary.passed, channel.summary.failed) == counts
    if where in ("on_done", None):
        # The board still inside is handed over as the run ends, with its outcome.
        assert [(b.serial, b.passed, b.gone_s) for b in boards] == [
            (1000, where == "on_done", None)]
        if where is None:
            assert boards[0].result.code == Code.ParmErr
            assert "32 bits" in boards[0].result.text


def test_sys_exit_in_a_callback_ends_the_line_as_it_would_end_the_program() -> None:
    target = ScriptedTarget("0111111")
    channel = Channel(target, serials=None, on_board=None, on_state=None, clock=target.clock,
                      on_done=lambda board: sys.exit(3))
    with pytest.raises(SystemExit) as caught:
        run_channels([channel], poll=0.001, stop=threading.Event(), duration=10.0)
    assert caught.value.code == 3
    assert len(target.cycles) == 1 and channel.state is State.PASSED


def test_a_fault_on_one_channel_lets_the_running_cycles_of_the_others_end_and_report() -> None:
    gate = threading.Event()
    slow, quick = GatedTarget(0, gate), GatedTarget(1, None)
    boards: list[Board] = []
    lock = threading.Lock()
    raised = threading.Event()

    def record(board: Board) -> None:
        with lock:
            boards.append(board)

    def store_down(board: Board) -> None:
        assert slow.started.wait(10)
        raised.set()
        raise Fault("store unreachable")

    channels = [Channel(slow, serials=None, on_board=record, on_state=None),
                Channel(quick, serials=None, on_board=record, on_state=None,
                        on_done=store_down)]
    result: list[Optional[BaseException]] = []
    runner = threading.Thread(target=lambda: result.append(run_to_the_end(channels)))
    runner.start()
    assert raised.wait(10)
    gate.set()  # the slow cycle ends after the fault; the run waits for it and reports it
    runner.join(10)
    assert not runner.is_alive()
    (error,) = result
    assert isinstance(error, Fault) and str(error) == "store unreachable"
    assert "raised on channel 1" in "".join(getattr(error, "__notes__", []))
    assert [c.state for c in channels] == [State.PASSED, State.PASSED]
    assert sorted((b.channel, b.passed, b.gone_s) for b in boards) == [(0, True, None),
                                                                      (1, True, None)]


ALWAYS_IN = {"present": True}


@on_sim({"programmers": [programmer(board=ALWAYS_IN), programmer(board=ALWAYS_IN)]})
def test_auto_verifies_each_board_with_its_own_number() -> None:
    found = tavoxlink.search()
    done: list[Board] = []
    lock = threading.Lock()
    stop = threading.Event()

    def record(board: Board) -> None:
        with lock:
            done.append(board)
            if len(done) == len(found):
                stop.set()

    summary = tavoxlink.auto(found, "Demo328P.PACK", on_done=record, serials=itertools.count(1000),
                             serial_address=16, verify="Demo328P.PACK", poll=0.05, stop=stop,
                             duration=60.0)
    assert [(s.passed, s.failed) for s in summary] == [(1, 0), (1, 0)]
    assert sorted((b.serial, b.result.name) for b in done) == [(1000, "progDone"),
                                                               (1001, "progDone")]
    for board in done:
        programmed = found[board.channel].read_back("eeprom", 4, address=16)
        assert programmed == board.serial.to_bytes(4, "little")


@on_sim({"programmers": [programmer(board=ALWAYS_IN)]})
def test_auto_refuses_numbers_outside_the_part() -> None:
    found = tavoxlink.search()
    # The place of the numbers is checked before any board.
    for area, address in [("eeprom", 2**40 + 16), ("eeprom", 1024), ("userrow", 0)]:
        with pytest.raises(ValueError):
            tavoxlink.auto(found, "Demo328P.PACK", serials=itertools.count(1),
                           serial_area=area, serial_address=address, duration=60.0)
    # A number that does not fit fails its board without a cycle and stops the line.
    boards: list[Board] = []
    with pytest.raises(ValueError):
        tavoxlink.auto(found, "Demo328P.PACK", serials=iter([2**32]), on_board=boards.append,
                       poll=0.05, duration=60.0)
    assert [(b.serial, b.result.name) for b in boards] == [(2**32, "ParmErr")]
    assert found[0].blank_check().text == "empty"


@on_sim({"programmers": [programmer(board=ALWAYS_IN), programmer(board=ALWAYS_IN),
                         programmer(board=ALWAYS_IN, faults={"wrong_signature": True})]})
def test_auto_with_a_series_draws_writes_verifies_settles_and_records_each_number(
        tmp_path) -> None:
    found = tavoxlink.search()
    done: list[Board] = []
    lock = threading.Lock()
    stop = threading.Event()

    def record(board: Board) -> None:
        with lock:
            done.append(board)
            if len(done) == len(found):
                stop.set()

    with tavoxlink.open_store(tmp_path / "line.db") as store:
        series = store.series("py-auto", start=500)
        summary = tavoxlink.auto(found, "Demo328P.PACK", on_done=record, series=series,
                                 serial_address=16, verify="Demo328P.PACK", poll=0.05,
                                 stop=stop, duration=60.0)
        assert [(s.passed, s.failed) for s in summary] == [(1, 0), (1, 0), (0, 1)]
        passed = sorted((b.channel, b.serial) for b in done if b.passed)
        assert len({serial for _, serial in passed}) == 2
        assert all(500 <= serial <= 502 for _, serial in passed)
        assert {b.result.name for b in done if not b.passed} == {"SignatureErr"}
        for channel, serial in passed:
            programmed = found[channel].read_back("eeprom", 4, address=16)
            assert programmed == serial.to_bytes(4, "little")
        state = series.state()
        # The board of the other chip refused the start: its number never reached it and went
        # back to the series; none is left issued.
        assert (state.used, state.issued, state.returned) == (2, 0, 1)
        programming = store.report(series="py-auto", include_simulated=True)
        assert programming["serial_numbers"], programming
    with pytest.raises(ValueError):
        tavoxlink.auto(found, "Demo328P.PACK", series=series, serials=itertools.count(1))


@on_sim({"programmers": [programmer(board=ALWAYS_IN)]})
def test_the_lock_bit_probe_takes_a_channel_out_whose_project_is_no_longer_open() -> None:
    (found,) = tavoxlink.search()
    target = ProgrammerTarget(found, "DemoX128.PACK", verify=None, serial_area="eeprom",
                              serial_address=0)
    assert target.present() is True
    assert found.call("CloseAfile").code == Code.resOk
    with pytest.raises(ChannelOut) as out:
        target.present()
    assert out.value.text
    # Nothing opened the project again behind the line's back.
    assert found.call("GetFileState").code != Code.resOk
