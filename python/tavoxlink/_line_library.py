# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: LGPL-2.1-or-later

"""Loading the line layer's shared library (tavoxline.h) for ctypes.

The line layer holds the rules a production line needs beyond one call of the programmer
interface: the record store and serial series, a board's cycle, the unattended channel, the
parsed project parameters and the table of result codes. It runs over the same libtavoxlink this
module loads, so both see the same channels. Each part of the module declares the functions it
calls with `declare`.
"""

from __future__ import annotations

import ctypes
import os
from typing import Final

from ._library import lib as _tavoxlink  # loaded first: the line layer links this very library

SONAME: Final = "libtavoxline.so.1"

# Every `error` buffer of the line layer holds this many bytes (tavoxline.h).
TEXT_MAX: Final = 512

# tavoxline_status
OK: Final = 0
INVALID_ARGUMENT: Final = 1
STORE_UNREACHABLE: Final = 2
STORE_REFUSED: Final = 3
NOT_FOUND: Final = 4
DEVICE_FAILED: Final = 5
INTERNAL_ERROR: Final = 6


def _load() -> ctypes.CDLL:
    path = os.environ.get("TAVOXLINE_LIBRARY") or SONAME
    try:
        line = ctypes.CDLL(path)
    except OSError as error:
        hint = (
            "check TAVOXLINE_LIBRARY"
            if os.environ.get("TAVOXLINE_LIBRARY")
            else "install the TavoxLine library (package libtavoxline1) or set "
            "TAVOXLINE_LIBRARY=/path/to/libtavoxline.so.1"
        )
        raise ImportError(f"tavoxlink: cannot load the line layer {path!r}: {error}; {hint}",
                          name="tavoxlink", path=path) from error
    return line


line: Final = _load()


def declare(name: str, restype: object, *argtypes: object) -> ctypes._CFuncPtr:
    """Declares one function of tavoxline.h and returns it."""
    try:
        function = getattr(line, name)
    except AttributeError as error:
        raise ImportError(f"tavoxlink: the line layer lacks {name}: is it older than this module?",
                          name="tavoxlink") from error
    function.restype = restype
    function.argtypes = list(argtypes)
    return function


version = declare("tavoxline_version", ctypes.c_char_p)
free = declare("tavoxline_free", None, ctypes.c_void_p)


def error_buffer() -> ctypes.Array[ctypes.c_char]:
    """A buffer for a function's `error` text."""
    return ctypes.create_string_buffer(TEXT_MAX)


def take_text(pointer: ctypes.c_void_p) -> str:
    """The text the layer returned through a `char**`, released after it is read."""
    if not pointer:
        return ""
    try:
        return ctypes.string_at(pointer).decode("utf-8")
    finally:
        free(pointer)
