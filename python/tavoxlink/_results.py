# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: LGPL-2.1-or-later

"""Result codes, the result of a call and the exception a failed call raises."""

from __future__ import annotations

import ctypes
import enum
from dataclasses import dataclass
from typing import Callable

from ._library import TEXT_MAX


class Code(enum.IntEnum):
    """The TPrgResult codes, under their C names."""

    resNone = 0
    resOk = 1
    progDone = 2
    noProg = 3
    progFound = 4
    progBusy = 5
    progDefect = 6
    progIdle = 7
    progComErr = 8
    progTimeOutErr = 9
    PwrDownErr = 10
    PwrSupplyErr = 11
    SignatureErr = 12
    invPassword = 13
    limitExc = 14
    eraChip = 15
    eraFlash = 16
    eraEEp = 17
    eraUsrRow = 18
    ProtectedErr = 19
    NotEmptyErr = 20
    prgFlash = 21
    prgEEp = 22
    prgUsrRow = 23
    verifyFlash = 24
    verifyEEp = 25
    verifyUsrRow = 26
    VerifyErr = 27
    dwnLoading = 28
    ParmErr = 29
    dwnLoadErrF = 30
    dwnLoadErrE = 31
    dwnLoadErrU = 32
    invFile = 33
    invFName = 34
    FileExist = 35
    FileNotFound = 36
    FileErr = 37
    FileDwnErr = 38
    MMCok = 39
    MMCprotected = 40
    MMCnoMedia = 41
    MMCmissing = 42
    MMCinitFailed = 43
    MMCresetFailed = 44
    MMCcheckFailed = 45
    MMCnoProg = 46
    MMCprogBusy = 47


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
