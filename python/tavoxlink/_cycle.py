# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: LGPL-2.1-or-later

"""Following a programming or verify cycle by polling the channel's status."""

from __future__ import annotations

import time
from typing import Callable, Optional

from ._library import lib
from ._results import Code, Result, call

#: Called with the phase text ("erase Chip", "prog Flash", ...) each time the phase changes.
Progress = Callable[[str], None]

_RUNNING = frozenset(
    {
        Code.resOk,
        Code.eraChip,
        Code.prgFlash,
        Code.prgEEp,
        Code.prgUsrRow,
        Code.verifyFlash,
        Code.verifyEEp,
        Code.verifyUsrRow,
    }
)


#: A programmer that sent nothing but changes of phase would otherwise keep the poll from pausing.
_MOST_POLLS_AT_ONCE = 64


def is_running(code: int) -> bool:
    """True while the status says the cycle goes on."""
    return code in _RUNNING


def follow(channel: int, *, poll: float, timeout: float, progress: Optional[Progress]) -> Result:
    """Polls until the cycle ends; returns the final status, or progTimeOutErr after `timeout`."""
    deadline = time.monotonic() + timeout
    last = -1
    at_once = 0
    while True:
        status = call(lib.GetProgStatus, channel)
        # Right after the start the status is resOk with the start's text: no phase yet.
        new_phase = status.code != last and status.code != Code.resOk and is_running(status.code)
        if new_phase and progress is not None:
            progress(status.text)
        last = status.code
        if not is_running(status.code):
            return status
        if time.monotonic() >= deadline:
            return Result(Code.progTimeOutErr, f"no end of the cycle within {timeout:g} s")
        # Each call takes one change of phase: after a new one the programmer may have gone on,
        # or ended, meanwhile, so ask again at once (a bounded number of times in a row).
        if new_phase and at_once < _MOST_POLLS_AT_ONCE:
            at_once += 1
            continue
        at_once = 0
        time.sleep(poll)
