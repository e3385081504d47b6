"""python3 -m tavoxlink list: the programmers found, in short."""

from __future__ import annotations

import argparse
import sys
from typing import Optional, Sequence

from . import Code, TavoxError, search

NO_PROGRAMMER = 3


def list_programmers(out=sys.stdout) -> int:
    programmers = search()
    if not programmers:
        print("tavoxlink: no programmer found", file=sys.stderr)
        return NO_PROGRAMMER
    failed = False
    for p in programmers:
        try:
            p.init()
            check = p.check()
            files = ", ".join(p.files()) or "(none)"
            print(f"ch {p.channel:>2}  {p.serial:<8}  {check.name} \"{check.text}\"  {files}",
                  file=out)
        except TavoxError as error:
            failed = True
            print(f"ch {p.channel:>2}  {p.serial:<8}  {error.name} \"{error.text}\"", file=out)
    return 1 if failed else 0


def main(argv: Optional[Sequence[str]] = None) -> int:
    parser = argparse.ArgumentParser(prog="python3 -m tavoxlink",
                                     description="Tavox programmers from Python.")
    commands = parser.add_subparsers(dest="command", required=True)
    commands.add_parser("list", help="search and show each programmer's check and card files")
    arguments = parser.parse_args(argv)
    if arguments.command == "list":
        return list_programmers()
    return 2


if __name__ == "__main__":
    sys.exit(main())
