# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: LGPL-2.1-or-later

"""The record store of the line: serial number series, production records and the report.

The store is the one tavox uses (SQLite on one PC, PostgreSQL for a line of stations), reached
through the line layer (tavoxline_store.h), so a pytest tester, tavox and the gang stations
drawing from one series never share a number:

    store = tavoxlink.open_store()            # as tavox chooses: TAVOX_DB, tavox.conf, default
    boards = store.series("board-a", start=10000, end=99999)
    for p in tavoxlink.search():
        done = p.program("Board.pack", series=boards, serial_address=0x10)
        print(p.channel, done.serial)
    print(store.report(since="8h", project="Board.pack")["programming"])

A number is issued before it is written and goes back to the series only when it provably never
reached a chip; one whose outcome nobody knows stays issued for good. Records the store cannot
take while it is away wait in the local spool and are delivered once when it answers again.
"""

from __future__ import annotations

import ctypes
import datetime
import json
import os
import threading
from dataclasses import dataclass
from typing import Any, Mapping, Optional, Union

from . import _line_library as _line

# -- the C interface ------------------------------------------------------------------------


class _SeriesState(ctypes.Structure):
    _fields_ = [
        ("start", ctypes.c_uint64),
        ("step", ctypes.c_uint64),
        ("has_end", ctypes.c_int32),
        ("end", ctypes.c_uint64),
        ("next", ctypes.c_uint64),
        ("imported", ctypes.c_int32),
        ("issued", ctypes.c_uint64),
        ("used", ctypes.c_uint64),
        ("returned", ctypes.c_uint64),
    ]


class _Recipient(ctypes.Structure):
    _fields_ = [
        ("programmer", ctypes.c_char_p),
        ("channel", ctypes.c_int32),
        ("station", ctypes.c_char_p),
        ("project", ctypes.c_char_p),
    ]


class _ReportFilter(ctypes.Structure):
    _fields_ = [
        ("since", ctypes.c_char_p),
        ("until", ctypes.c_char_p),
        ("project", ctypes.c_char_p),
        ("series", ctypes.c_char_p),
        ("include_simulated", ctypes.c_int32),
    ]


_status = ctypes.c_int
_handle = ctypes.c_void_p
_error = ctypes.c_char_p
_text_out = ctypes.POINTER(ctypes.c_void_p)

_open = _line.declare("tavoxline_store_open", _status, ctypes.c_char_p,
                      ctypes.POINTER(_handle), _error)
_close = _line.declare("tavoxline_store_close", None, _handle)
_location = _line.declare("tavoxline_store_location", _status, _handle, _text_out, _error)
_series_open = _line.declare("tavoxline_series_open", _status, _handle, ctypes.c_char_p,
                             ctypes.c_uint64, ctypes.c_uint64, ctypes.POINTER(ctypes.c_uint64),
                             ctypes.POINTER(_SeriesState), _error)
_series_read = _line.declare("tavoxline_series_read", _status, _handle, ctypes.c_char_p,
                             ctypes.POINTER(_SeriesState), _error)
_series_issue = _line.declare("tavoxline_series_issue", _status, _handle, ctypes.c_char_p,
                              ctypes.POINTER(_Recipient), ctypes.c_size_t,
                              ctypes.POINTER(ctypes.c_uint64), _error)
_series_settle = _line.declare("tavoxline_series_settle", _status, _handle, ctypes.c_char_p,
                               ctypes.POINTER(ctypes.c_uint64), ctypes.c_size_t, ctypes.c_int,
                               _error)
_add_record = _line.declare("tavoxline_store_add_record", _status, _handle, ctypes.c_char_p,
                            _error)
_report = _line.declare("tavoxline_store_report", _status, _handle,
                        ctypes.POINTER(_ReportFilter), _text_out, _error)
_history = _line.declare("tavoxline_store_history", _status, _handle, ctypes.c_char_p, _text_out,
                         _error)

_NUMBER_USED = 0
_NUMBER_RETURNED = 1

# -- errors ---------------------------------------------------------------------------------------


class StoreError(Exception):
    """The record store failed a request; `status` is the line layer's tavoxline_status."""

    def __init__(self, message: str, status: int) -> None:
        super().__init__(message)
        self.status = status


class StoreUnreachable(StoreError):
    """The store did not answer within its bounds (and the spool could not keep the entry)."""


class StoreRefused(StoreError):
    """The store works but says no: a series at its end, one stored with another start, step or
    end, a store of a newer schema, a configuration file it does not accept."""


class SeriesNotFound(StoreError, LookupError):
    """The store holds no such series."""


def _raise_for(status: int, error: ctypes.Array[ctypes.c_char], what: str) -> None:
    if status == _line.OK:
        return
    message = f"{what}: {error.value.decode('utf-8', 'replace')}"
    if status == _line.INVALID_ARGUMENT:
        raise ValueError(message)
    if status == _line.STORE_UNREACHABLE:
        raise StoreUnreachable(message, status)
    if status == _line.STORE_REFUSED:
        raise StoreRefused(message, status)
    if status == _line.NOT_FOUND:
        raise SeriesNotFound(message, status)
    raise StoreError(message, status)


def _text(value: str, what: str) -> bytes:
    if not isinstance(value, str):
        raise TypeError(f"{what}: a str, not {type(value).__name__}")
    return value.encode("utf-8")


def _number(value: int, what: str) -> int:
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{what}: an int, not {type(value).__name__}")
    if not 0 <= value < 2**64:
        raise ValueError(f"{what}: {value} is not a number from 0")
    return value


# -- the store ------------------------------------------------------------------------------------


@dataclass(frozen=True)
class SeriesState:
    """Where a series stands: its definition, the first number never issued and its numbers by
    state. Other stations may share the series: this is a reading, not a promise."""

    name: str
    start: int
    step: int
    end: Optional[int]  # the last number it may issue; None: no end
    next: int
    imported: bool  # continues a serial state file of an earlier tavox
    issued: int  # outcome unknown or still running: never handed out again
    used: int
    returned: int  # to be handed out again, lowest first


def _state(name: str, s: _SeriesState) -> SeriesState:
    return SeriesState(name, s.start, s.step, s.end if s.has_end else None, s.next,
                       bool(s.imported), s.issued, s.used, s.returned)


TimeLike = Union[str, datetime.datetime, datetime.date, datetime.timedelta]


def _report_time(value: Optional[TimeLike], what: str) -> Optional[bytes]:
    """A report bound as the layer reads it: texts as tavox's --since takes them ("2026-12-14",
    "2026-12-14T08:00", "12h", "7d"), a datetime (naive ones are local time, as Python reads
    them), a date (its start, UTC) or a timedelta back from now."""
    if value is None:
        return None
    if isinstance(value, datetime.timedelta):
        value = datetime.datetime.now(datetime.timezone.utc) - value
    if isinstance(value, datetime.datetime):
        moment = value.astimezone(datetime.timezone.utc)
        text = moment.strftime("%Y-%m-%dT%H:%M:%S.") + f"{moment.microsecond // 1000:03d}Z"
        return text.encode("ascii")
    if isinstance(value, datetime.date):
        return value.isoformat().encode("ascii")
    if isinstance(value, str):
        return value.encode("utf-8")
    raise TypeError(f"{what}: a str, datetime, date or timedelta, not {type(value).__name__}")


class Store:
    """An open record store; from open_store().

    Its calls may come from several threads at once (they take turns in the layer), so the
    programmers of a gang share one store. close() it, or use it in a `with` block."""

    def __init__(self, handle: int) -> None:
        self._handle: Optional[int] = handle
        self._closing = threading.Lock()
        error = _line.error_buffer()
        text = ctypes.c_void_p()
        _raise_for(_location(handle, ctypes.byref(text), error), error, "store")
        self._location = _line.take_text(text)

    def __repr__(self) -> str:
        return f"Store({self._location!r})"

    def __enter__(self) -> "Store":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __del__(self) -> None:
        try:
            self.close()
        except Exception:  # at interpreter exit the layer may be gone before the store
            pass

    @property
    def location(self) -> str:
        """Where the store is, fit to print (a PostgreSQL location without its password)."""
        return self._location

    @property
    def handle(self) -> int:
        """The tavoxline_store* of the line layer's C interface, for the other parts of this
        module (a board's cycle takes it). ValueError once the store is closed."""
        handle = self._handle
        if handle is None:
            raise ValueError(f"the store {self._location} is closed")
        return handle

    def close(self) -> None:
        """Closes the store; what it did not take waits in the spool. Closing twice is fine."""
        with self._closing:
            handle, self._handle = getattr(self, "_handle", None), None
        if handle is not None:
            _close(handle)

    def series(self, name: str, start: Optional[int] = None, step: int = 1,
               end: Optional[int] = None) -> "Series":
        """The series `name`, created with `start`, `step` and `end` (the last number it may
        issue) when the store does not hold it yet, as `tavox program --serial START:STEP
        --serial-end END --series NAME` does. A stored series with another start, step or end
        raises StoreRefused. Without `start` the series must exist already (SeriesNotFound
        otherwise) and is taken as it is stored."""
        encoded = _text(name, "series name")
        error = _line.error_buffer()
        state = _SeriesState()
        if start is None:
            if step != 1 or end is not None:
                raise ValueError("series: give start together with step and end")
            _raise_for(_series_read(self.handle, encoded, ctypes.byref(state), error), error,
                       f"series {name!r}")
        else:
            last = None if end is None else ctypes.c_uint64(_number(end, "end"))
            _raise_for(_series_open(self.handle, encoded, _number(start, "start"),
                                    _number(step, "step"),
                                    None if last is None else ctypes.byref(last),
                                    ctypes.byref(state), error), error, f"series {name!r}")
        return Series(self, name)

    def report(self, since: Optional[TimeLike] = None, project: Optional[str] = None, *,
               until: Optional[TimeLike] = None, series: Optional[str] = None,
               include_simulated: bool = False) -> dict[str, Any]:
        """The report, parsed: exactly what `tavox report --json` gives with the same filter
        ({"store", "since", "until", "simulated_included", "project", "series", "results",
        "programming", "serial_numbers"}). `since` and `until` are texts as `tavox report
        --since` takes them ("2026-12-14", "2026-12-14T08:00", "12h", "7d"), datetimes, dates
        or a timedelta back from now; records made on virtual programmers are left out unless
        `include_simulated`."""
        chosen = _ReportFilter(
            _report_time(since, "since"), _report_time(until, "until"),
            None if project is None else _text(project, "project"),
            None if series is None else _text(series, "series"), 1 if include_simulated else 0)
        error = _line.error_buffer()
        text = ctypes.c_void_p()
        _raise_for(_report(self.handle, ctypes.byref(chosen), ctypes.byref(text), error), error,
                   "report")
        return json.loads(_line.take_text(text))

    def history(self, unit_or_serial: Union[str, int]) -> list[dict[str, Any]]:
        """Every attempt on one board, the oldest first: the records whose unit is
        `unit_or_serial` (the label's text exactly) and, for a number, those that wrote it as
        their serial number; each as `tavox history --json` gives it ({"started", "station",
        "programmer", "channel", "operator", "project", "fingerprint", "action", "unit",
        "rework", "serial", "phases", "result", "code", "text", "passed", ...})."""
        if isinstance(unit_or_serial, bool) or not isinstance(unit_or_serial, (str, int)):
            raise TypeError("unit_or_serial must be a text or a serial number")
        asked = str(_number(unit_or_serial, "serial")) if isinstance(unit_or_serial, int) \
            else unit_or_serial
        if not asked:
            raise ValueError("unit_or_serial must not be empty")
        error = _line.error_buffer()
        text = ctypes.c_void_p()
        _raise_for(_history(self.handle, _text(asked, "unit_or_serial"), ctypes.byref(text),
                            error), error, "history")
        attempts: list[dict[str, Any]] = json.loads(_line.take_text(text))["attempts"]
        return attempts

    def add_record(self, record: Mapping[str, Any]) -> None:
        """Stores one production record of a board that was worked on outside program(): the
        fields of a record as `tavox --json` writes them ("time" in UTC, "action", "code",
        "passed" required; "series" with a "serial"); see tavoxline_store_add_record. A record
        the store cannot take now waits in the spool. ValueError for a field that is wrong."""
        error = _line.error_buffer()
        _raise_for(_add_record(self.handle, json.dumps(dict(record)).encode("utf-8"), error),
                   error, "record")


class Series:
    """A series of serial numbers in a store; from Store.series()."""

    def __init__(self, store: Store, name: str) -> None:
        self.store = store
        self.name = name

    def __repr__(self) -> str:
        return f"Series({self.name!r}, store={self.store.location!r})"

    def state(self) -> SeriesState:
        """Where the series stands now."""
        error = _line.error_buffer()
        state = _SeriesState()
        _raise_for(_series_read(self.store.handle, _text(self.name, "series name"),
                                ctypes.byref(state), error), error, f"series {self.name!r}")
        return _state(self.name, state)

    def issue(self, programmer: str = "", channel: int = 0, project: str = "") -> int:
        """Draws the next number for the board on `channel` of `programmer` (returned numbers
        first, lowest first): it is `issued` from now on. Settle it with settle() once its board's
        cycle has ended; program(series=...) does all of that itself. StoreRefused when the
        series is at its end."""
        recipient = _Recipient(_text(programmer, "programmer"), channel, None,
                               _text(project, "project"))
        number = ctypes.c_uint64()
        error = _line.error_buffer()
        _raise_for(_series_issue(self.store.handle, _text(self.name, "series name"),
                                 ctypes.byref(recipient), 1, ctypes.byref(number), error), error,
                   f"series {self.name!r}")
        return number.value

    def settle(self, number: int, *, returned: bool = False) -> None:
        """Settles an issued number: used (it may have reached a chip), or `returned` when it
        provably never did, so that it is issued again. A number whose outcome nobody knows (a
        time-out, a lost programmer) is left unsettled: it stays issued for good. While the store
        is away the settlement waits in the spool."""
        value = ctypes.c_uint64(_number(number, "number"))
        error = _line.error_buffer()
        _raise_for(_series_settle(self.store.handle, _text(self.name, "series name"),
                                  ctypes.byref(value), 1,
                                  _NUMBER_RETURNED if returned else _NUMBER_USED, error), error,
                   f"series {self.name!r}")


def open_store(location: Union[str, "os.PathLike[str]", None] = None) -> Store:
    """Opens the record store as tavox does: `location` ("sqlite:PATH",
    "postgresql://USER@HOST/DB", or a path, taken as an SQLite file), else TAVOX_DB, else the
    key `db` of /etc/tavox/tavox.conf (or TAVOX_CONFIG), else the default SQLite file under
    $XDG_STATE_HOME/tavox. A location that names a password is refused (ValueError): libpq takes
    it from PGPASSWORD or ~/.pgpass. Nothing is asked of the store before the first call that
    needs it."""
    if location is not None and not isinstance(location, str):
        location = "sqlite:" + os.fspath(location)
    error = _line.error_buffer()
    handle = _handle()
    _raise_for(_open(None if location is None else _text(location, "location"),
                     ctypes.byref(handle), error), error, "open_store")
    return Store(handle.value)
