# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: LGPL-2.1-or-later

"""The search for programmers: AbortAll, then one Programmer per channel."""

from __future__ import annotations

import ctypes

from . import _session
from ._library import MAX_CHANNELS, TEXT_MAX, lib
from ._programmer import Programmer
from ._results import Code, call, decode


def _channel_count() -> int:
    # ClosePort only checks the channel number: resNone for every channel that exists.
    count = 0
    while count < MAX_CHANNELS and call(lib.ClosePort, count).code == Code.resNone:
        count += 1
    return count


def _serials(count: int) -> list[str]:
    listed = ctypes.c_int32(0)
    text = ctypes.create_string_buffer(TEXT_MAX)
    lib.GetProgIDs(ctypes.byref(listed), text)
    lines = [line for line in decode(text.value).split("\r\n") if line]
    if len(lines) == count:
        return lines
    # A programmer without a serial number has no line: ask each channel which one it is.
    checked: list[str | None] = []
    for channel in range(count):
        check = call(lib.CheckProgrammer, channel).text
        marker = "at Port "
        at = check.rfind(marker)
        checked.append(check[at + len(marker):] if at >= 0 else None)
    return _aligned(lines, checked)


def _aligned(lines: list[str], checked: list[str | None]) -> list[str]:
    """Each channel's serial number from the list's lines (none for a programmer without one)
    and each channel's own check: its serial number, or None where the check does not name it
    (a card fault). The lines between two channels of known serial number go to the unnamed
    channels between them, in order, when there are as many; else those stay empty."""
    serials = [serial or "" for serial in checked]
    unnamed: list[int] = []
    first_free = 0

    def settle(end: int) -> None:
        if end - first_free == len(unnamed):
            for offset, channel in enumerate(unnamed):
                serials[channel] = lines[first_free + offset]
        unnamed.clear()

    for channel, serial in enumerate(checked):
        if serial is None:
            unnamed.append(channel)
        elif serial:
            try:
                own = lines.index(serial, first_free)
            except ValueError:  # not in the list: nothing before it can be placed
                unnamed.clear()
                continue
            settle(own)
            first_free = own + 1
    settle(len(lines))
    return serials


def search() -> list[Programmer]:
    """Searches the bus anew (AbortAll) and returns the programmers found, in channel order.

    Programmers of an earlier search are gone afterwards: their channel numbers may now name
    other programmers, so their calls raise TavoxError."""
    generation = _session.advance()
    lib.AbortAll()
    count = _channel_count()
    return [Programmer(channel, serial, generation)
            for channel, serial in enumerate(_serials(count))]
