# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: LGPL-2.1-or-later

"""Loading the TavoxLink shared library and declaring its functions for ctypes."""

from __future__ import annotations

import ctypes
import os
from typing import Final

SONAME: Final = "libtavoxlink.so.1"

# The interface passes no buffer size: every text buffer holds this many bytes (tavoxlink.h).
TEXT_MAX: Final = 1024
MAX_CHANNELS: Final = 16

_i32 = ctypes.c_int32
_u32 = ctypes.c_uint32
_p_i32 = ctypes.POINTER(ctypes.c_int32)
_text = ctypes.c_char_p
_bytes = ctypes.c_void_p

# Parameter lists as tavoxlink.h declares them; every function returns nothing.
_SIGNATURES: Final[dict[str, tuple[object, ...]]] = {
    **{f"UpFileBlock{a}": (_i32, _bytes, _i32, _i32, _p_i32, _text) for a in "UEF"},
    **{f"DownFileBlock{a}": (_i32, _bytes, _i32, _i32, _p_i32, _text) for a in "UEF"},
    **{f"DownOverBlock{a}": (_i32, _bytes, _i32, _i32, _p_i32, _text) for a in "UEF"},
    "DownProgBlockU": (_i32, _bytes, _i32, _p_i32, _text),
    "DownProgBlockE": (_i32, _bytes, _i32, _i32, _p_i32, _text),
    "DownProgBlockF": (_i32, _bytes, _i32, _p_i32, _text),
    "ReadBackChipU": (_i32, _bytes, _i32, _p_i32, _text),
    "ReadBackChipE": (_i32, _bytes, _i32, _i32, _p_i32, _text),
    "ReadBackChipF": (_i32, _bytes, _i32, _p_i32, _text),
    **{
        name: (_i32, _p_i32, _text)
        for name in (
            "GetProgStatus", "VerifyEEpromOnly", "VerifyFlashOnly", "ProgLockBits",
            "ProgUsrRow", "ProgFuses", "ProgEEprom", "ProgFlash", "EraseDeviceUsr",
            "EraseDeviceX", "EraseDevice", "VerifyDevice", "ProgDevice", "CheckDevice",
            "CloseAfile", "GetFileState", "CheckProgrammer", "GetFileNames", "ReleaseTarget",
            "ClosePort", "InitChannel",
        )
    },
    "GetFuses": (_i32, _u32, _p_i32, _p_i32, _text),
    "GetTargVolt": (_i32, _p_i32, _p_i32, _text),
    **{
        name: (_i32, _text, _p_i32, _text)
        for name in ("GetProjParams", "OpenAfile", "CheckAfile", "DeleteAfile", "DownloadFile")
    },
    "GetProgIDs": (_p_i32, _text),
    "AbortAll": (),
    # Its handler's type is declared with the callback (_device_change).
    "TavoxLinkSetDeviceChangeHandler": (ctypes.c_void_p, ctypes.c_void_p),
}


def _load() -> ctypes.CDLL:
    path = os.environ.get("TAVOXLINK_LIBRARY") or SONAME
    try:
        lib = ctypes.CDLL(path)
    except OSError as error:
        hint = (
            "check TAVOXLINK_LIBRARY"
            if "TAVOXLINK_LIBRARY" in os.environ and os.environ["TAVOXLINK_LIBRARY"]
            else "install the TavoxLink library (package libtavoxlink1) or set "
            "TAVOXLINK_LIBRARY=/path/to/libtavoxlink.so.1"
        )
        raise ImportError(f"tavoxlink: cannot load the TavoxLink library {path!r}: {error}; {hint}",
                          name="tavoxlink", path=path) from error
    for name, argtypes in _SIGNATURES.items():
        try:
            function = getattr(lib, name)
        except AttributeError as error:
            raise ImportError(f"tavoxlink: {path!r} is no TavoxLink library: it lacks {name}",
                              name="tavoxlink", path=path) from error
        function.argtypes = list(argtypes)
        function.restype = None
    return lib


#: The library with every function declared; the programmer methods cover the usual work, this
#: reaches the rest (file blocks, single cycle steps) with the C interface's own conventions.
lib: Final = _load()
