# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: LGPL-2.1-or-later

"""A release's fingerprint: the identity of a project file on a programmer's card, through the
line layer (tavoxline_fingerprint.h), which reads it as every host of the line does and keeps it
per channel and card file until the file changes."""

from __future__ import annotations

import ctypes
from dataclasses import dataclass

from . import _line_library as _line
from ._results import Code, Result, TavoxError


class _Fingerprint(ctypes.Structure):
    _fields_ = [("whole", ctypes.c_char * 65), ("short_form", ctypes.c_char * 13),
                ("encrypted", ctypes.c_int32)]


_read = _line.declare("tavoxline_release_fingerprint", ctypes.c_int, ctypes.c_int32,
                      ctypes.c_char_p, ctypes.POINTER(_Fingerprint),
                      ctypes.POINTER(ctypes.c_int32), ctypes.c_char_p)
_forget = _line.declare("tavoxline_fingerprint_forget", None, ctypes.c_int32, ctypes.c_char_p)


@dataclass(frozen=True)
class Fingerprint:
    """A release's fingerprint: `whole` the SHA-256 in 64 hexadecimal digits, `short` its first
    12 as tavox shows them; `encrypted` when the project is encrypted and its fingerprint is its
    parameters alone."""

    whole: str
    short: str
    encrypted: bool

    def __str__(self) -> str:
        return f"{self.short} (encrypted: parameters only)" if self.encrypted else self.short

    def matches(self, expected: str) -> bool:
        """Whether `expected` (the short form, the whole, or a start between; any case) names
        this release."""
        text = expected.lower()
        return 12 <= len(text) <= 64 and self.whole.startswith(text) and all(
            c in "0123456789abcdef" for c in text)


def read(channel: int, project: bytes) -> Fingerprint:
    """The fingerprint of card file `project` on the channel; TavoxError when the programmer
    cannot give it."""
    out = _Fingerprint()
    result = ctypes.c_int32(Code.resNone)
    error = _line.error_buffer()
    status = _read(channel, project, ctypes.byref(out), ctypes.byref(result), error)
    if status != _line.OK:
        text = error.value.decode("utf-8", errors="replace")
        code = result.value if status == _line.DEVICE_FAILED else Code.ParmErr
        raise TavoxError(Result(code, text), channel, "fingerprint")
    return Fingerprint(out.whole.decode("ascii"), out.short_form.decode("ascii"),
                       bool(out.encrypted))


def forget(channel: int, project: bytes | None) -> None:
    """The card file changed (a download, a deletion): read it again when next asked for."""
    _forget(channel, project)
