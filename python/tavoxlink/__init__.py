# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: LGPL-2.1-or-later

"""tavoxlink: Tavox production programmers from Python.

A pure-Python layer (ctypes) over the installed TavoxLink library: search for programmers, run
their operations, follow programming and verify cycles to their end, and drive several
programmers at once.

    import tavoxlink
    for p in tavoxlink.search():
        print(p.channel, p.serial, p.files())
    results = tavoxlink.gang(tavoxlink.search(), lambda p: p.program("Board.pack"))
    # or unattended: each board put into a socket is programmed once, until Ctrl-C
    tavoxlink.auto(tavoxlink.search(), "Board.pack", on_board=print)
    # serial numbers from the line's record store, shared with tavox and the stations
    boards = tavoxlink.open_store().series("board-a", start=10000)
    done = tavoxlink.search()[0].program("Board.pack", series=boards)   # done.serial

The library is loaded by its soname (libtavoxlink.so.1) or from TAVOXLINK_LIBRARY. Set
TAVOX_SIM=4 to work on four virtual programmers.
"""

from __future__ import annotations

from ._auto import Board, ChannelSummary, State, auto
from ._board_cycle import SERIAL_FORMATS, BoardResult
from ._cycle import Progress, is_running
from ._device_change import DeviceChange, DeviceChangeCallback, on_device_change
from ._fingerprint import Fingerprint
from ._gang import gang
from ._library import MAX_CHANNELS, TEXT_MAX, lib
from ._programmer import FUSE_SELECTORS, PARAMETER_LABELS, Area, Programmer, ProgrammerGone
from ._results import Code, Result, TavoxError, code_name
from ._search import search
from ._store import (SeriesNotFound, Series, SeriesState, Store, StoreError, StoreRefused,
                     StoreUnreachable, open_store)

__all__ = [
    "Area",
    "Board",
    "BoardResult",
    "ChannelSummary",
    "Code",
    "DeviceChange",
    "DeviceChangeCallback",
    "FUSE_SELECTORS",
    "Fingerprint",
    "MAX_CHANNELS",
    "PARAMETER_LABELS",
    "Programmer",
    "ProgrammerGone",
    "Progress",
    "Result",
    "SERIAL_FORMATS",
    "Series",
    "SeriesNotFound",
    "SeriesState",
    "State",
    "Store",
    "StoreError",
    "StoreRefused",
    "StoreUnreachable",
    "TEXT_MAX",
    "TavoxError",
    "auto",
    "code_name",
    "gang",
    "is_running",
    "lib",
    "on_device_change",
    "open_store",
    "search",
]
