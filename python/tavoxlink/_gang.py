# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: LGPL-2.1-or-later

"""Running one action on several programmers at once."""

from __future__ import annotations

import concurrent.futures
from typing import Callable, Iterable, TypeVar

from ._programmer import Programmer

T = TypeVar("T")


def gang(programmers: Iterable[Programmer], fn: Callable[[Programmer], T], *,
         return_exceptions: bool = False) -> list[T | BaseException]:
    """Runs fn(programmer) on each programmer at once, one thread each, and returns the results
    in channel order once all have ended.

    When a call raises, the first exception in channel order is raised again after all have
    ended; with return_exceptions=True it takes the result's place instead."""
    ordered = sorted(programmers, key=lambda p: p.channel)
    if not ordered:
        return []
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(ordered),
                                               thread_name_prefix="tavoxlink-gang") as pool:
        futures = [pool.submit(fn, p) for p in ordered]
        concurrent.futures.wait(futures)
    results: list[T | BaseException] = []
    for future in futures:
        error = future.exception()
        if error is not None and not return_exceptions:
            raise error
        results.append(error if error is not None else future.result())
    return results

