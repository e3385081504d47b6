# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: LGPL-2.1-or-later

"""Following a programming or verify cycle by polling the channel's status."""

from __future__ import annotations

import ctypes
import time
from typing import Callable, Optional

from ._library import lib
from ._line_library import declare
from ._results import Code, Result, call

#: Called with the phase text ("erase Chip", "prog Flash", ...) each time the phase changes.
Progress = Callable[[str], None]

#: A programmer that sent nothing but changes of phase would otherwise keep the poll from pausing.
_MOST_POLLS_AT_ONCE = 64

# The line layer's one reading of a status answer (tavoxline_status_answer_of), as tavox and the
# station read it: "Busy" (another call holds the channel) is asked again, within the time-out.
_answer_of = declare("tavoxline_status_answer_of", ctypes.c_int, ctypes.c_int32, ctypes.c_char_p)
_ANSWER_PHASE = 1
_ANSWER_GOES_ON = frozenset({0, _ANSWER_PHASE})  # started, a phase
_ANSWER_BUSY = 2
_ANSWER_ENDED = frozenset({3, 4})  # done, failed


def is_running(code: int) -> bool:
    """True while the status says the cycle goes on: started (resOk) or in a phase."""
    return _answer_of(code, None) in _ANSWER_GOES_ON


def follow(channel: int, *, poll: float, timeout: float, progress: Optional[Progress]) -> Result:
    """Polls until the cycle ends; returns the final status, or progTimeOutErr after `timeout`.

    progBusy "Busy" says nothing of the cycle and is asked again."""
    deadline = time.monotonic() + timeout
    last = -1
    at_once = 0
    while True:
        status = call(lib.GetProgStatus, channel)
        answer = _answer_of(status.code, status.text.encode("latin-1", "replace"))
        # Right after the start the status is resOk with the start's text: no phase yet.
        new_phase = status.code != last and answer == _ANSWER_PHASE
        if new_phase and progress is not None:
            progress(status.text)
        if answer != _ANSWER_BUSY:
            last = status.code
        if answer in _ANSWER_ENDED:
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
