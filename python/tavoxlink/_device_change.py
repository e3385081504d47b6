# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: LGPL-2.1-or-later

"""Hearing programmers come and go: the library's device-change handler as a Python callback."""

from __future__ import annotations

import atexit
import ctypes
import enum
import threading
import traceback
from typing import Callable, Optional

from ._library import lib


class DeviceChange(enum.IntEnum):
    """What happened on the bus."""

    ARRIVAL = 1  # a programmer was plugged in; a new search() takes it in
    REMOVAL = 2  # a programmer was removed; its cycle ends with "communication error"


DeviceChangeCallback = Callable[[DeviceChange], None]

_HANDLER = ctypes.CFUNCTYPE(None, ctypes.c_int32, ctypes.c_void_p)
lib.TavoxLinkSetDeviceChangeHandler.argtypes = [_HANDLER, ctypes.c_void_p]
lib.TavoxLinkSetDeviceChangeHandler.restype = None

_lock = threading.Lock()
# The C function object must live as long as the library may call it.
_registered: Optional[object] = None


def on_device_change(callback: Optional[DeviceChangeCallback]) -> None:
    """Calls `callback(change)` on each arrival and removal of a programmer, from a thread of the
    library, one call at a time; None stops it. Changes are heard once a search has run.

    The callback should return soon and must not call search(). An exception in it is printed
    and goes no further."""
    global _registered
    with _lock:
        if callback is None:
            function = _HANDLER()
        else:
            def deliver(change: int, _context: Optional[int]) -> None:
                try:
                    callback(DeviceChange(change))
                except Exception:  # the library's thread must go on
                    traceback.print_exc()

            function = _HANDLER(deliver)
        # Once this returns the previous function is no longer running, so it may go.
        lib.TavoxLinkSetDeviceChangeHandler(function, None)
        _registered = function if callback is not None else None


@atexit.register
def _stop_at_exit() -> None:
    if _registered is not None:
        on_device_change(None)
