# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Each test that searches runs in a child process of its own: the library reads TAVOX_SIM once
per process, at its first search, so every bench needs a fresh process."""

from __future__ import annotations

import functools
import json
import os
import tempfile
import traceback
from pathlib import Path
from typing import Any, Callable, Union

import pytest

SOURCE_DIR = Path(__file__).resolve().parents[2]
HEADER = SOURCE_DIR / "library" / "api" / "tavoxlink.h"

# Fast chips: a demo cycle takes some tens of milliseconds instead of seconds.
FAST_TIMING = {"erase_ms": 5, "flash_page_ms": 1, "verify_page_ms": 1, "eeprom_page_ms": 1,
               "userrow_ms": 1, "fuses_ms": 1}


def programmer(**settings: Any) -> dict[str, Any]:
    """A bench entry for a quick programmer, with the given settings on top."""
    return {"timing": dict(FAST_TIMING), **settings}


Setting = Union[int, dict]


def _write_setting(setting: Setting) -> str:
    if isinstance(setting, int):
        return str(setting)
    folder = tempfile.mkdtemp(prefix="tavoxlink-bench-")
    path = os.path.join(folder, "bench.json")
    with open(path, "w", encoding="utf-8") as out:
        json.dump(setting, out)
    return path


def on_sim(setting: Setting) -> Callable[[Callable[..., None]], Callable[..., None]]:
    """Runs the test in a forked child whose library searches the virtual programmers of
    `setting` (a number, or a bench as a dict)."""

    def decorate(test: Callable[..., None]) -> Callable[..., None]:
        @functools.wraps(test)
        def run(*args: Any, **kwargs: Any) -> None:
            read_end, write_end = os.pipe()
            pid = os.fork()
            if pid == 0:
                os.close(read_end)
                status, report = 0, b""
                try:
                    os.environ["TAVOX_SIM"] = _write_setting(setting)
                    test(*args, **kwargs)
                except BaseException:  # everything goes back to the parent as a failure
                    status, report = 1, traceback.format_exc().encode()
                os.write(write_end, report)
                os._exit(status)  # the library's reader threads end with the process
            os.close(write_end)
            with os.fdopen(read_end, "rb") as pipe:
                report = pipe.read()
            _, status = os.waitpid(pid, 0)
            if status != 0:
                pytest.fail(report.decode(errors="replace") or f"child ended with {status}",
                            pytrace=False)

        return run

    return decorate
