# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: LGPL-2.1-or-later

"""Unattended programming: every programmer programs each board put into its socket, once.

Each channel polls its idle programmer a few times a second for a target. A target counts as
present after two agreeing reads in a row and as gone after two, so a board that bounces in its
socket starts nothing. A present board is programmed (and verified, with its own serial number
when a series is given) exactly once; the channel then waits until the board is taken out before
it arms again, so a failed board is retried only when it is put back. Channels run on threads of
their own and never wait for each other; a lost programmer or a card error takes its channel out.
"""

from __future__ import annotations

import ctypes
import enum
import threading
import time
from dataclasses import dataclass
from typing import (TYPE_CHECKING, Callable, Iterable, Iterator, Optional, Protocol, Sequence,
                    Union)

from ._parameters import check_range, project_memory
from ._programmer import ProgrammerGone, _area
from ._results import Code, Result, TavoxError

if TYPE_CHECKING:
    from ._programmer import Programmer


class State(str, enum.Enum):
    """What a channel shows; PASSED and FAILED mean "take the board out"."""

    ARMED = "armed"
    PROGRAMMING = "programming"
    PASSED = "passed"
    FAILED = "failed"
    LOST = "lost"


# Answers that say the programmer, its card or the project is gone rather than anything about a
# board: the channel goes out.
_CHANNEL_OUT = frozenset(
    {Code.noProg, Code.progDefect, Code.progComErr, Code.invFile, Code.FileNotFound, Code.FileErr}
    | {code for code in Code if Code.MMCprotected <= code <= Code.MMCnoProg}
)

#: A self-powered target counts as in from this supply (no AVR runs below it) and as out under
#: ABSENT_VOLTS; in between it is still ramping up, or half in, and the read tells nothing.
PRESENT_VOLTS = 1.5
ABSENT_VOLTS = 0.5

# Answers of the signature read: something answered (whatever its cycle will make of it), or
# nothing is there to power or to answer. Any other answer tells nothing.
_SIGNATURE_PRESENT = frozenset({Code.resOk, Code.SignatureErr, Code.ProtectedErr})
_SIGNATURE_ABSENT = frozenset({Code.PwrDownErr, Code.progTimeOutErr})

#: One presence read: True a board is in, False the socket is empty, None the read told nothing.
Presence = Optional[bool]


class ChannelOut(TavoxError):
    """A presence read that takes its channel out: the programmer, its card or the project is
    gone."""


@dataclass(frozen=True)
class Board:
    """One board's outcome, handed to the callback when the board has been taken out."""

    channel: int
    programmer: str  # the programmer's serial number text
    serial: Union[int, bytes, None]  # the number written into the board, if any
    result: Result  # progDone, or what the cycle ended with
    present_s: float  # from "present" to "done"
    gone_s: Optional[float]  # from "done" to "gone"; None when the run ended with it inside

    @property
    def passed(self) -> bool:
        return self.result.code == Code.progDone


@dataclass
class ChannelSummary:
    """What one channel did in a run."""

    channel: int
    programmer: str
    state: State = State.ARMED
    passed: int = 0
    failed: int = 0
    last_serial: Union[int, bytes, None] = None
    text: str = ""


class Target(Protocol):
    """A channel's side of the work, as the state machine needs it."""

    channel: int
    programmer: str

    def present(self) -> Presence:
        """One presence read; raises TavoxError when the programmer or its card is gone."""

    def program(self, serial: Union[int, bytes, None]) -> Result:
        """One programming (and verify) cycle; the final status, or raises TavoxError."""


class Debouncer:
    """A board counts as in after two agreeing reads in a row and as out after two; a read that
    tells nothing breaks a run. Before the first two agreeing reads nothing is settled."""

    def __init__(self) -> None:
        self.present: Presence = None  # settled
        self.since = 0.0  # when the run that settled it began
        self._last: Presence = None
        self._run_start = 0.0

    def feed(self, read: Presence, at: float = 0.0) -> bool:
        """Takes one read made at `at`; true when it settles a new state."""
        last, self._last = self._last, read
        if read is None or read != last:
            self._run_start = at
            return False
        if read == self.present:
            return False
        self.present = read
        self.since = self._run_start
        return True


class SerialSeries:
    """Hands out the numbers of an iterator to several threads, each number once."""

    def __init__(self, numbers: Iterable[Union[int, bytes]]) -> None:
        self._numbers: Iterator[Union[int, bytes]] = iter(numbers)
        self._lock = threading.Lock()

    def take(self) -> Union[int, bytes]:
        with self._lock:
            try:
                return next(self._numbers)
            except StopIteration:
                raise TavoxError(Result(Code.limitExc, "serial series exhausted"), None,
                                 "auto") from None


OnBoard = Callable[[Board], None]
OnState = Callable[[int, State, str], None]


class Channel:
    """One channel's unattended state machine; step() makes one presence read and whatever
    follows from it. Not thread-safe: one thread drives one channel."""

    def __init__(self, target: Target, *, serials: Optional[SerialSeries],
                 on_board: Optional[OnBoard], on_state: Optional[OnState],
                 on_done: Optional[OnBoard] = None,
                 clock: Callable[[], float] = time.monotonic) -> None:
        self.target = target
        self.summary = ChannelSummary(target.channel, target.programmer)
        self._serials = serials
        self._on_board = on_board
        self._on_done = on_done
        self._on_state = on_state
        self._clock = clock
        self._presence = Debouncer()
        self._done: Optional[tuple[Union[int, bytes, None], Result, float, float]] = None

    @property
    def state(self) -> State:
        return self.summary.state

    def step(self) -> None:
        if self.state is State.LOST:
            return
        try:
            read = self.target.present()
        except TavoxError as error:
            if isinstance(error, ChannelOut) or error.code in _CHANNEL_OUT:
                self._lose(error.text)
                return
            read = None  # an answer that is no presence answer
        if not self._presence.feed(read, self._clock()):
            return
        # The times run from the first read of the run that settled it.
        if read and self.state is State.ARMED:
            self._program(self._presence.since)
        elif read is False and self._done is not None:
            try:
                self._report(self._presence.since)
            finally:
                self._set(State.ARMED, "")

    def finish(self) -> None:
        """The run ends: a board still inside gets its callback without a gone time."""
        if self._done is not None:
            self._report(None)

    def _program(self, present_at: float) -> None:
        self._set(State.PROGRAMMING, "")
        serial: Union[int, bytes, None] = None
        lost = False
        fault: Optional[BaseException] = None
        try:
            if self._serials is not None:
                serial = self._serials.take()
                self.summary.last_serial = serial
            result = self.target.program(serial)
        except TavoxError as error:
            result = error.result
            lost = error.code in _CHANNEL_OUT
        except Exception as error:  # the script's own fault (a serial out of range, say)
            result = Result(Code.ParmErr, f"{type(error).__name__}: {error}")
            fault = error
        done_at = self._clock()
        self._done = (serial, result, present_at, done_at)
        try:
            if self._on_done is not None:
                # Before the board is out: a record written here survives a program that dies
                # with boards still in their sockets.
                self._on_done(Board(self.target.channel, self.target.programmer, serial, result,
                                    done_at - present_at, None))
        except BaseException as error:  # sys.exit() in a callback too: it ends the line
            fault = fault or error
        # The board's outcome shows whatever the callback did; a fault then stops the line.
        if result.code == Code.progDone:
            self.summary.passed += 1
            self._set(State.PASSED, result.text)
        else:
            self.summary.failed += 1
            self._set(State.FAILED, result.text)
        if lost:
            self._report(None)
            self._lose(result.text)
        if fault is not None:
            raise fault

    def _report(self, gone_at: Optional[float]) -> None:
        assert self._done is not None
        serial, result, present_at, done_at = self._done
        self._done = None
        if self._on_board is not None:
            self._on_board(Board(self.target.channel, self.target.programmer, serial, result,
                                 done_at - present_at,
                                 None if gone_at is None else gone_at - done_at))

    def _lose(self, text: str) -> None:
        self._set(State.LOST, text)

    def _set(self, state: State, text: str) -> None:
        self.summary.state = state
        self.summary.text = text
        if self._on_state is not None:
            self._on_state(self.target.channel, state, text)


class ProgrammerTarget:
    """A programmer of the last search as an unattended channel's target.

    Presence is read the way the project's supply says: the target's voltage when it supplies
    itself, a lock-bit read on the open project when the programmer supplies it."""

    def __init__(self, programmer: "Programmer", project: str, *, verify: Optional[str],
                 serial_area: str, serial_address: int, numbered: bool = False) -> None:
        self.channel = programmer.channel
        self.programmer = programmer.serial
        self._p = programmer
        self._project = project
        self._verify = verify
        self._serial_area = serial_area
        self._serial_address = serial_address
        params = programmer.params(project)
        if numbered:
            # Before any board: the place of the numbers lies inside the part (each number's
            # own size is checked as its board's cycle starts).
            check_range(project_memory(params), _area(serial_area).value, serial_address, 1,
                        "auto: serial_address")
        supply = params["Target powered by"]
        self.self_powered = not supply.startswith("Tavo ")
        # An empty socket may refuse the open; the probe opens the project again then.
        try:
            programmer.reopen(project)
        except TavoxError as error:
            if error.code in _CHANNEL_OUT:
                raise

    def present(self) -> Presence:
        if self.self_powered:
            try:
                volts = self._p.voltage()
            except ProgrammerGone as error:
                raise ChannelOut(error.result, self.channel, error.operation) from error
            except TavoxError as error:
                if error.code in _CHANNEL_OUT:
                    raise self._out(error.result, "GetTargVolt") from error
                raise
            if volts >= PRESENT_VOLTS:
                return True
            if volts >= ABSENT_VOLTS:
                return None
            # A programmer that does not answer reads as 0 V too: an empty socket is one whose
            # programmer still holds the project open.
            state = self._p.call("GetFileState")
            if state.code != Code.resOk:
                raise self._out(state, "GetFileState")
            return False
        value = ctypes.c_int32(255)
        read = self._p.call("GetFuses", ord("L"), ctypes.byref(value))
        if read.code == Code.FileNotFound:  # no open project: the open reads the target too
            read = self._p.call("OpenAfile", self._project.encode("latin-1"))
        if read.code in _CHANNEL_OUT:
            raise self._out(read, "GetFuses")
        if read.code in _SIGNATURE_PRESENT:
            return True
        return False if read.code in _SIGNATURE_ABSENT else None

    def _out(self, read: Result, operation: str) -> ChannelOut:
        """The channel is out. A programmer that is gone answers like a failing card or file;
        the status poll names it ("communication error") instead."""
        status = self._p.status()
        if status.code == Code.progTimeOutErr:
            return ChannelOut(status, self.channel, "GetProgStatus")
        return ChannelOut(read, self.channel, operation)

    def program(self, serial: Union[int, bytes, None]) -> Result:
        result = self._p.program(self._project, serial=serial, serial_area=self._serial_area,
                                 serial_address=self._serial_address)
        if self._verify is not None:
            # Against the image that was programmed: with this board's number in place.
            result = self._p.verify(self._verify, serial=serial, serial_area=self._serial_area,
                                    serial_address=self._serial_address)
        # The presence probe reads on the project again.
        self._p.reopen(self._project)
        return result


def run_channels(channels: Sequence[Channel], *, poll: float, stop: threading.Event,
                 duration: Optional[float] = None) -> None:
    """Drives each channel on a thread of its own until `stop` is set, `duration` seconds have
    passed or every channel is lost; the running cycles end first."""
    deadline = None if duration is None else time.monotonic() + duration
    # An exception of a callback, or of the script's own making, stops the whole line: no new
    # cycle starts, the running ones end and report, and run_channels raises the first.
    faults: list[tuple[int, BaseException]] = []
    faults_lock = threading.Lock()
    halt = threading.Event()

    def fail(channel: Channel, error: BaseException) -> None:
        with faults_lock:
            faults.append((channel.target.channel, error))
        halt.set()

    def drive(channel: Channel) -> None:
        try:
            while not stop.is_set() and not halt.is_set() and channel.state is not State.LOST:
                channel.step()
                if deadline is not None and time.monotonic() >= deadline:
                    break
                stop.wait(poll)
        except BaseException as error:
            fail(channel, error)
        try:
            channel.finish()
        except BaseException as error:
            fail(channel, error)

    threads = [
        threading.Thread(target=drive, args=(c,), name=f"tavoxlink-auto-{c.target.channel}",
                         daemon=True)
        for c in channels
    ]
    for thread in threads:
        thread.start()
    try:
        for thread in threads:
            while thread.is_alive():
                thread.join(0.2)
    except KeyboardInterrupt:
        # Ctrl-C: no new cycle starts, the running ones end and report.
        stop.set()
        for thread in threads:
            thread.join()
    if faults:
        channel, first = faults[0]
        note = getattr(first, "add_note", None)
        if note is not None:
            note(f"tavoxlink.auto: raised on channel {channel}; the line stopped"
                 + (f" ({len(faults) - 1} more faults after it)" if len(faults) > 1 else ""))
        raise first


def auto(
    programmers: Iterable["Programmer"],
    project: str,
    *,
    on_board: Optional[OnBoard] = None,
    on_state: Optional[OnState] = None,
    on_done: Optional[OnBoard] = None,
    serials: Optional[Iterable[Union[int, bytes]]] = None,
    serial_area: str = "eeprom",
    serial_address: int = 0,
    verify: Optional[str] = None,
    poll: float = 0.25,
    stop: Optional[threading.Event] = None,
    duration: Optional[float] = None,
) -> list[ChannelSummary]:
    """Programs every board put into any of the programmers' sockets from the card file
    `project`, once per board, until `stop` is set, `duration` seconds have passed, Ctrl-C or
    every channel is lost. Returns one summary per channel, in channel order.

    `serials` (for example itertools.count(1000)) gives each board its number, written as
    Programmer.program writes one; a number is taken only when a board's cycle starts and shows in
    that board's callback whatever the outcome. `verify` names a card file to verify against
    after programming. `on_board(board)` is called on the channel's thread once per board, when
    it has been taken out (or when the run ends with it inside); `on_done(board)` as soon as its
    cycle has ended, without a gone time (the place for a record that must survive a crash of
    the program while boards are still in); `on_state(channel, state, text)` on each change of a
    channel's state.

    An exception raised by a callback (a record that cannot be written, say), or by the script's
    own arguments (a number of `serials` out of range), stops the whole line: its board still
    counts, as passed or failed, no channel starts another cycle, the running cycles end and
    report (boards still inside get `on_board` without a gone time), and auto raises that first
    exception. A serial_area or serial_address outside the project's part is a ValueError
    before any board."""
    series = None if serials is None else SerialSeries(serials)
    channels = [
        Channel(ProgrammerTarget(p, project, verify=verify, serial_area=serial_area,
                                 serial_address=serial_address, numbered=serials is not None),
                serials=series, on_board=on_board, on_state=on_state, on_done=on_done)
        for p in sorted(programmers, key=lambda p: p.channel)
    ]
    run_channels(channels, poll=poll, stop=stop or threading.Event(), duration=duration)
    return [c.summary for c in channels]
