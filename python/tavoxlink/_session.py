# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: LGPL-2.1-or-later

"""The search generation: channel numbers are valid only until the next search."""

from __future__ import annotations

import threading

_lock = threading.Lock()
_generation = 0


def current() -> int:
    with _lock:
        return _generation


def advance() -> int:
    """Marks every programmer of earlier searches as gone; returns the new generation."""
    global _generation
    with _lock:
        _generation += 1
        return _generation
