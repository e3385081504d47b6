# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: LGPL-2.1-or-later

"""python3 -m tavoxlink list: the programmers found, in short."""

from __future__ import annotations

import argparse
import queue
import sys
import time
from typing import Optional, Sequence

from . import DeviceChange, Programmer, TavoxError, gang, on_device_change, search

NO_PROGRAMMER = 3


def describe(p: Programmer) -> tuple[bool, str]:
    """One programmer in short: its check and card files, or what failed."""
    try:
        p.init()
        check = p.check()
        files = ", ".join(p.files()) or "(none)"
        return True, f"ch {p.channel:>2}  {p.serial:<8}  {check.name} \"{check.text}\"  {files}"
    except TavoxError as error:
        return False, f"ch {p.channel:>2}  {p.serial:<8}  {error.name} \"{error.text}\""


def list_programmers(out=sys.stdout) -> int:
    programmers = search()
    if not programmers:
        print("tavoxlink: no programmer found", file=sys.stderr)
        return NO_PROGRAMMER
    described = gang(programmers, describe)
    for _, line in described:
        print(line, file=out, flush=True)
    return 0 if all(passed for passed, _ in described) else 1


def watch(changes: "queue.Queue[DeviceChange]", out=sys.stdout) -> int:
    """Prints arrivals and removals as they come, until Ctrl+C."""
    print("Watching for programmers plugged in and removed (Ctrl+C ends).", file=out, flush=True)
    try:
        while True:
            change = changes.get()
            what = ("plugged in; a new search takes it in" if change is DeviceChange.ARRIVAL
                    else "removed")
            print(f"{time.strftime('%H:%M:%S')}  programmer {what}", file=out, flush=True)
    except KeyboardInterrupt:
        return 0
    finally:
        on_device_change(None)


def main(argv: Optional[Sequence[str]] = None) -> int:
    parser = argparse.ArgumentParser(prog="python3 -m tavoxlink",
                                     description="Tavox programmers from Python.")
    commands = parser.add_subparsers(dest="command", required=True)
    listing = commands.add_parser("list",
                                  help="search and show each programmer's check and card files")
    listing.add_argument("--watch", action="store_true",
                         help="then print programmers plugged in and removed until Ctrl+C")
    arguments = parser.parse_args(argv)
    if arguments.command != "list":
        return 2
    changes: "queue.Queue[DeviceChange]" = queue.Queue()
    if arguments.watch:
        # Heard from the start, so that nothing that happens during the list is lost.
        on_device_change(changes.put)
    try:
        status = list_programmers()
    except KeyboardInterrupt:
        return 130
    return watch(changes) if arguments.watch else status


if __name__ == "__main__":
    sys.exit(main())
