# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: LGPL-2.1-or-later

"""A board's cycle through the line layer (tavoxline_program_board): a number drawn from a
series, written, programmed, verified with it in place, settled and recorded as tavox does."""

from __future__ import annotations

import ctypes
import json
from dataclasses import dataclass, field
from typing import TYPE_CHECKING, Any, Callable, Optional

from . import _line_library as _line
from ._results import Code, Result, TavoxError
from ._store import SeriesNotFound, StoreError, StoreRefused, StoreUnreachable

if TYPE_CHECKING:
    from ._store import Series, Store

_PhaseCallback = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int32, ctypes.c_int32,
                                  ctypes.c_char_p)


class _BoardOptions(ctypes.Structure):
    _fields_ = [
        ("project", ctypes.c_char_p),
        ("series", ctypes.c_char_p),
        ("serial_area", ctypes.c_char),
        ("serial_address", ctypes.c_int32),
        ("serial_format", ctypes.c_char_p),
        ("serial_width", ctypes.c_int32),
        ("verify", ctypes.c_int32),
        ("burn_on_fail", ctypes.c_int32),
        ("poll_ms", ctypes.c_int32),
        ("timeout_ms", ctypes.c_int32),
        ("on_phase", _PhaseCallback),
        ("user_data", ctypes.c_void_p),
        ("unit", ctypes.c_char_p),
        ("rework", ctypes.c_int32),
    ]


_program_board = _line.declare("tavoxline_program_board", ctypes.c_int, ctypes.c_void_p,
                               ctypes.c_int32, ctypes.POINTER(_BoardOptions),
                               ctypes.POINTER(ctypes.c_int32), ctypes.POINTER(ctypes.c_void_p),
                               ctypes.c_char_p)

#: The formats of a serial number's bytes, as tavox's --serial-format names them.
SERIAL_FORMATS = ("u32le", "u32be", "ascii", "hex")


@dataclass(frozen=True)
class BoardResult(Result):
    """The end of a board's cycle (progDone when it passed), with the number the board got and
    the records of its cycles as `tavox --json` writes them (the program cycle, then the
    verify cycle)."""

    serial: Optional[int] = None
    records: tuple[dict[str, Any], ...] = field(default=())


def program_board(channel: int, store: Optional["Store"], *, project: bytes,
                  series: Optional["Series"], area: str, address: int, serial_format: str,
                  serial_width: int, verify: bool, burn_on_fail: bool, poll: float,
                  timeout: float, progress: Optional[Callable[[str], None]],
                  unit: Optional[str] = None, rework: bool = False) -> BoardResult:
    """Runs tavoxline_program_board on `channel`; raises TavoxError with a BoardResult when the
    board failed, and StoreError (or ValueError) when the layer refused before the board ran."""
    seen: list[BaseException] = []

    def on_phase(_user: object, _channel: int, _code: int, text: bytes) -> None:
        if progress is None or seen:
            return
        try:
            progress(text.decode("latin-1"))
        except BaseException as error:  # raised again once the cycle has ended
            seen.append(error)

    callback = _PhaseCallback(on_phase)
    options = _BoardOptions(
        project=project,
        series=None if series is None else series.name.encode("utf-8"),
        serial_area=area.encode("ascii"),
        serial_address=address,
        serial_format=serial_format.encode("ascii"),
        serial_width=serial_width,
        verify=1 if verify else 0,
        burn_on_fail=1 if burn_on_fail else 0,
        poll_ms=max(1, round(poll * 1000)),
        timeout_ms=max(1, round(timeout * 1000)),
        on_phase=callback,
        user_data=None,
        unit=None if unit is None else unit.encode("utf-8"),
        rework=1 if rework else 0,
    )
    code = ctypes.c_int32(Code.resNone)
    records_text = ctypes.c_void_p()
    error = _line.error_buffer()
    status = _program_board(None if store is None else store.handle, channel,
                            ctypes.byref(options), ctypes.byref(code),
                            ctypes.byref(records_text), error)
    records = tuple(json.loads(_line.take_text(records_text) or "[]"))
    reason = error.value.decode("utf-8", "replace")
    if seen:
        raise seen[0]
    serial = next((r["serial"] for r in records if r.get("serial") is not None), None)
    last = records[-1] if records else {}
    result = BoardResult(code.value, last.get("text", reason), serial, records)
    if status == _line.OK:
        return result
    if status == _line.DEVICE_FAILED:
        raise TavoxError(result, channel, str(last.get("action", "program")))
    message = f"channel {channel}: {reason}"
    if status == _line.INVALID_ARGUMENT:
        raise ValueError(message)
    kind = {_line.NOT_FOUND: SeriesNotFound, _line.STORE_REFUSED: StoreRefused,
            _line.STORE_UNREACHABLE: StoreUnreachable}.get(status, StoreError)
    failure = kind(message, status)
    # The board may have run (a record neither the store nor its spool took): what it did.
    failure.result = result  # type: ignore[attr-defined]
    raise failure
