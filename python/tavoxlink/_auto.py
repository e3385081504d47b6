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

from . import _line_library as _line
from ._board_cycle import _BoardOptions
from ._parameters import check_range, project_memory
from ._programmer import _area
from ._results import Code, Result, TavoxError

if TYPE_CHECKING:
    from ._programmer import Programmer
    from ._store import Series


class State(str, enum.Enum):
    """What a channel shows; PASSED and FAILED mean "take the board out"."""

    ARMED = "armed"
    PROGRAMMING = "programming"
    PASSED = "passed"
    FAILED = "failed"
    LOST = "lost"


#: One presence read: True a board is in, False the socket is empty, None the read told nothing.
Presence = Optional[bool]

# The line layer's unattended channel (tavoxline_unattended.h): the probe, the debounce and the
# channel's rules are its own; this module feeds it and calls back.
_ABSENT, _PRESENT, _UNKNOWN = 0, 1, 2
_BOARD_IN, _CYCLE_STARTED, _BOARD_DONE, _BOARD_OUT, _CHANNEL_LOST = range(5)


class _Happening(ctypes.Structure):
    _fields_ = [
        ("kind", ctypes.c_int),
        ("channel", ctypes.c_int32),
        ("at_ms", ctypes.c_int64),
        ("state", ctypes.c_int),
        ("boards_passed", ctypes.c_int32),
        ("boards_failed", ctypes.c_int32),
        ("passed", ctypes.c_int32),
        ("present_to_done_ms", ctypes.c_int64),
        ("done_to_gone_ms", ctypes.c_int64),
        ("result", ctypes.c_int32),
        ("has_serial", ctypes.c_int32),
        ("serial", ctypes.c_uint64),
        ("records_json", ctypes.c_char_p),
        ("text", ctypes.c_char * _line.TEXT_MAX),
    ]


class _Debounce(ctypes.Structure):
    _fields_ = [("settled", ctypes.c_int), ("last", ctypes.c_int), ("run_start_ms", ctypes.c_int64)]


class _ChannelOptions(ctypes.Structure):
    _fields_ = [("board", _BoardOptions), ("store", ctypes.c_void_p),
                ("on_happening", ctypes.c_void_p), ("user_data", ctypes.c_void_p)]


_Handle = ctypes.c_void_p
_new = _line.declare("tavoxline_unattended_new", ctypes.c_int, ctypes.c_int32, ctypes.c_void_p,
                     ctypes.c_void_p, ctypes.POINTER(_Handle))
_open = _line.declare("tavoxline_unattended_open", ctypes.c_int, ctypes.c_int32,
                      ctypes.POINTER(_ChannelOptions), ctypes.POINTER(_Handle), ctypes.c_char_p)
_close = _line.declare("tavoxline_unattended_close", None, _Handle)
_wait = _line.declare("tavoxline_unattended_wait", ctypes.c_int, _Handle,
                      ctypes.POINTER(_Happening), ctypes.c_int32)
_feed = _line.declare("tavoxline_unattended_feed", ctypes.c_int, _Handle, ctypes.c_int,
                      ctypes.c_int64)
_feed_answer = _line.declare("tavoxline_unattended_feed_answer", ctypes.c_int, _Handle,
                             ctypes.c_int32, ctypes.c_char_p, ctypes.c_int64)
_cycle_ended = _line.declare("tavoxline_unattended_cycle_ended", ctypes.c_int, _Handle,
                             ctypes.c_int32, ctypes.c_char_p, ctypes.c_int64)
_lose = _line.declare("tavoxline_unattended_lose", ctypes.c_int, _Handle, ctypes.c_int32,
                      ctypes.c_char_p, ctypes.c_int64)
_probe = _line.declare("tavoxline_unattended_probe", ctypes.c_int, _Handle,
                       ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int32),
                       ctypes.c_char_p)
_debounce_feed = _line.declare("tavoxline_debounce_feed", ctypes.c_int32,
                               ctypes.POINTER(_Debounce), ctypes.c_int, ctypes.c_int64,
                               ctypes.POINTER(ctypes.c_int64))


def _presence(read: Presence) -> int:
    return _UNKNOWN if read is None else _PRESENT if read else _ABSENT


def _text(text: str) -> bytes:
    return text.encode("latin-1", "replace")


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
    tells nothing breaks a run. Before the first two agreeing reads nothing is settled. (The
    line layer's debounce.)"""

    def __init__(self) -> None:
        self.present: Presence = None  # settled
        self.since = 0.0  # when the run that settled it began
        self._state = _Debounce(_UNKNOWN, _UNKNOWN, 0)

    def feed(self, read: Presence, at: float = 0.0) -> bool:
        """Takes one read made at `at`; true when it settles a new state."""
        since = ctypes.c_int64(0)
        if _debounce_feed(ctypes.byref(self._state), _presence(read), round(at * 1000),
                          ctypes.byref(since)) != 1:
            return False
        self.present = read
        self.since = since.value / 1000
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
    """One channel of an unattended line; step() makes one presence read and whatever follows
    from it. The rules (debounce, one cycle per board, a failed board not retried, a lost
    channel) are the line layer's channel, which this one feeds with the target's reads and
    cycle ends. Not thread-safe: one thread drives one channel."""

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
        self._start = clock()
        self._present_at = 0.0
        self._done: Optional[tuple[Union[int, bytes, None], Result, float, float]] = None
        handle = _Handle()
        if _new(target.channel, None, None, ctypes.byref(handle)) != _line.OK:
            raise MemoryError("tavoxlink: no unattended channel")
        self._line = handle

    def __del__(self) -> None:
        line = getattr(self, "_line", None)
        if line:
            _close(line)
            self._line = None

    @property
    def state(self) -> State:
        return self.summary.state

    def _at(self, at: Optional[float] = None) -> int:
        return max(0, round(((self._clock() if at is None else at) - self._start) * 1000))

    def _time(self, at_ms: int) -> float:
        return self._start + at_ms / 1000

    def step(self) -> None:
        if self.state is State.LOST:
            return
        try:
            read = self.target.present()
        except ChannelOut as error:
            _lose(self._line, error.code, _text(error.text), self._at())
        except TavoxError as error:
            # An answer that is no presence answer: the layer tells what it means.
            _feed_answer(self._line, error.code, _text(error.text), self._at())
        else:
            _feed(self._line, _presence(read), self._at())
        self._follow()

    def finish(self) -> None:
        """The run ends: a board still inside gets its callback without a gone time."""
        if self._done is not None:
            self._report(None)

    def _follow(self) -> None:
        """Acts on what the layer's channel made of the last input, in order."""
        happening = _Happening()
        while _wait(self._line, ctypes.byref(happening), 0) == _line.OK:
            kind = happening.kind
            text = happening.text.decode("latin-1")
            if kind == _BOARD_IN:
                # The times run from the first read of the run that settled it.
                self._present_at = self._time(happening.at_ms)
            elif kind == _CYCLE_STARTED:
                self._program()
            elif kind == _BOARD_DONE:
                self.summary.passed = happening.boards_passed
                self.summary.failed = happening.boards_failed
                assert self._done is not None
                self._set(State.PASSED if happening.passed else State.FAILED,
                          self._done[1].text)
            elif kind == _BOARD_OUT:
                try:
                    if self._done is not None:
                        self._report(self._time(happening.at_ms))
                finally:
                    self._set(State.ARMED, "")
            elif kind == _CHANNEL_LOST:
                if self._done is not None:
                    self._report(None)
                self._set(State.LOST, text)

    def _program(self) -> None:
        self._set(State.PROGRAMMING, "")
        serial: Union[int, bytes, None] = None
        fault: Optional[BaseException] = None
        try:
            if self._serials is not None:
                serial = self._serials.take()
                self.summary.last_serial = serial
            result = self.target.program(serial)
        except TavoxError as error:
            result = error.result
        except Exception as error:  # the script's own fault (a serial out of range, say)
            result = Result(Code.ParmErr, f"{type(error).__name__}: {error}")
            fault = error
        # A board numbered by its cycle (a series of the store) has its number in the result.
        drawn = getattr(result, "serial", None)
        if serial is None and drawn is not None:
            serial = drawn
            self.summary.last_serial = serial
        done_at = self._clock()
        self._done = (serial, result, self._present_at, done_at)
        try:
            if self._on_done is not None:
                # Before the board is out: a record written here survives a program that dies
                # with boards still in their sockets.
                self._on_done(Board(self.target.channel, self.target.programmer, serial, result,
                                    done_at - self._present_at, None))
        except BaseException as error:  # sys.exit() in a callback too: it ends the line
            fault = fault or error
        # The board's outcome shows whatever the callback did; a fault then stops the line.
        try:
            _cycle_ended(self._line, result.code, _text(result.text), self._at(done_at))
            self._follow()
        finally:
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

    def _set(self, state: State, text: str) -> None:
        self.summary.state = state
        self.summary.text = text
        if self._on_state is not None:
            self._on_state(self.target.channel, state, text)


class ProgrammerTarget:
    """A programmer of the last search as an unattended channel's target.

    Presence is read by the line layer's probe: the target's voltage when it supplies itself,
    the lock-bit read on the open project when the programmer supplies it. With `series` each
    board's cycle draws its number from the store's series, writes, verifies, settles and
    records it as tavox does."""

    def __init__(self, programmer: "Programmer", project: str, *, verify: Optional[str],
                 serial_area: str, serial_address: int, numbered: bool = False,
                 series: Optional["Series"] = None, serial_format: str = "u32le",
                 serial_width: int = 8) -> None:
        self.channel = programmer.channel
        self.programmer = programmer.serial
        self._p = programmer
        self._project = project
        self._verify = verify
        self._serial_area = serial_area
        self._serial_address = serial_address
        self._series = series
        self._serial_format = serial_format
        self._serial_width = serial_width
        if numbered or series is not None:
            # Before any board: the place of the numbers lies inside the part (each number's
            # own size is checked as its board's cycle starts).
            check_range(project_memory(programmer.params(project)), _area(serial_area).value,
                        serial_address, 1, "auto: serial_address")
        options = _ChannelOptions()
        options.board.project = project.encode("latin-1")
        handle = _Handle()
        error = _line.error_buffer()
        status = _open(self.channel, ctypes.byref(options), ctypes.byref(handle), error)
        if status != _line.OK:
            raise TavoxError(Result(Code.ParmErr, error.value.decode("latin-1")), self.channel,
                             "auto")
        self._probe = handle
        # The project is open for the probe; a programmer, card or project that is gone takes
        # the channel out before any board.
        happening = _Happening()
        if _wait(handle, ctypes.byref(happening), 0) == _line.OK and happening.kind == _CHANNEL_LOST:
            _close(handle)
            self._probe = None
            raise TavoxError(Result(happening.result, happening.text.decode("latin-1")),
                             self.channel, "OpenAfile")

    def __del__(self) -> None:
        probe = getattr(self, "_probe", None)
        if probe:
            _close(probe)
            self._probe = None

    def present(self) -> Presence:
        read = ctypes.c_int(_UNKNOWN)
        result = ctypes.c_int32(Code.resNone)
        text = _line.error_buffer()
        if _probe(self._probe, ctypes.byref(read), ctypes.byref(result), text) != _line.OK:
            raise ChannelOut(Result(result.value, text.value.decode("latin-1")), self.channel,
                             "probe")
        return None if read.value == _UNKNOWN else read.value == _PRESENT

    def program(self, serial: Union[int, bytes, None]) -> Result:
        if self._series is not None:
            # Drawn, written, verified with it in place, settled and recorded by the line
            # layer's board cycle; the number comes back in the result.
            result = self._p.program(self._project, series=self._series,
                                     serial_area=self._serial_area,
                                     serial_address=self._serial_address,
                                     serial_format=self._serial_format,
                                     serial_width=self._serial_width,
                                     verify=self._verify is not None)
        else:
            result = self._p.program(self._project, serial=serial, serial_area=self._serial_area,
                                     serial_address=self._serial_address)
            if self._verify is not None:
                # Against the image that was programmed: with this board's number in place.
                result = self._p.verify(self._verify, serial=serial,
                                        serial_area=self._serial_area,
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


def _read_releases(programmers: Sequence["Programmer"], project: str) -> None:
    """Reads each card's release of `project` (its fingerprint), all programmers at once, before
    the line is armed, so that no first board waits for it. A card that cannot say is left to
    the channel, which then reports its project."""

    def read(p: "Programmer") -> None:
        try:
            p.fingerprint(project)
        except TavoxError:
            pass

    readers = [threading.Thread(target=read, args=(p,)) for p in programmers]
    for reader in readers:
        reader.start()
    for reader in readers:
        reader.join()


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
    series: Optional["Series"] = None,
    serial_format: str = "u32le",
    serial_width: int = 8,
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
    before any board.

    `series` (from Store.series(), instead of `serials`) gives each board the series' next
    number as `tavox auto --series` does: issued before it is written (`serial_format` and
    `serial_width` as Programmer.program takes them), the board programmed and, with `verify`
    (which then names `project` itself), verified with the number in place, the number settled
    and each cycle recorded in the series' store; each board's callback carries its number."""
    if series is not None and serials is not None:
        raise ValueError("auto: give serials or series, not both")
    if series is not None and verify is not None and verify != project:
        raise ValueError("auto: with a series the board is verified against its own project")
    numbers = None if serials is None else SerialSeries(serials)
    targets = sorted(programmers, key=lambda p: p.channel)
    _read_releases(targets, project)
    channels = [
        Channel(ProgrammerTarget(p, project, verify=verify, serial_area=serial_area,
                                 serial_address=serial_address, numbered=serials is not None,
                                 series=series, serial_format=serial_format,
                                 serial_width=serial_width),
                serials=numbers, on_board=on_board, on_state=on_state, on_done=on_done)
        for p in targets
    ]
    run_channels(channels, poll=poll, stop=stop or threading.Event(), duration=duration)
    return [c.summary for c in channels]
