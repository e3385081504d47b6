# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: LGPL-2.1-or-later

"""Result codes, the result of a call and the exception a failed call raises."""

from __future__ import annotations

import ctypes
import enum
from dataclasses import dataclass
from typing import Callable

from ._library import TEXT_MAX
from ._line_library import declare


_result_count = declare("tavoxline_result_count", ctypes.c_int32)
_result_name = declare("tavoxline_result_name", ctypes.c_char_p, ctypes.c_int32)


def _codes() -> list[tuple[str, int]]:
    # The line layer's table of result codes, made from the C header's own list.
    return [(_result_name(code).decode("ascii"), code) for code in range(_result_count())]


#: The TPrgResult codes, under their C names (Code.resOk == 1).
Code = enum.IntEnum("Code", _codes(), module=__name__, qualname="Code")  # type: ignore[misc]


def code_name(code: int) -> str:
    """The C name of a result code ("resOk"), or "?" for a value outside the enumeration."""
    try:
        return Code(code).name
    except ValueError:
        return "?"


@dataclass(frozen=True)
class Result:
    """What a call reported: its result code, the code's name and the library's text."""

    code: int
    text: str

    @property
    def name(self) -> str:
        return code_name(self.code)

    def __str__(self) -> str:
        return f'{self.name} "{self.text}"'


class TavoxError(Exception):
    """A call on a programmer failed: the library's code and text, and where it happened."""

    def __init__(self, result: Result, channel: int | None, operation: str) -> None:
        where = f"channel {channel}: " if channel is not None else ""
        super().__init__(f"{where}{operation}: {result.name} ({result.code}) \"{result.text}\"")
        self.result = result
        self.channel = channel
        self.operation = operation

    @property
    def code(self) -> int:
        return self.result.code

    @property
    def name(self) -> str:
        return self.result.name

    @property
    def text(self) -> str:
        return self.result.text


def decode(raw: bytes) -> str:
    # The interface carries 8-bit characters: every byte maps to one character.
    return raw.decode("latin-1")


def call(function: Callable[..., None], *arguments: object) -> Result:
    """Calls a function of the (…, result, text) shape with a fresh result and text buffer.

    The result starts as resNone, which is what a call that writes no result reports."""
    result = ctypes.c_int32(Code.resNone)
    text = ctypes.create_string_buffer(TEXT_MAX)
    function(*arguments, ctypes.byref(result), text)
    return Result(result.value, decode(text.value))
