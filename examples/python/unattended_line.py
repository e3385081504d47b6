# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: MIT

"""An unattended line: every programmer programs each board put into its socket, once, with its
own serial number, and a CSV line per board says how it went and how long it stayed in.

    TAVOX_PROJECT=Board.pack TAVOX_FIRST_SERIAL=1000 python3 unattended_line.py

Ctrl+C ends the line after the cycles that run. On virtual programmers whose boards come and go,
give a bench with a "board" key (sim/README.md): TAVOX_SIM=line.json python3 unattended_line.py
"""

from __future__ import annotations

import csv
import datetime
import itertools
import os
import sys
import threading

import tavoxlink

PROJECT = os.environ.get("TAVOX_PROJECT", "Demo328P.PACK")
FIRST_SERIAL = int(os.environ.get("TAVOX_FIRST_SERIAL", "1000"))
RECORDS = os.environ.get("TAVOX_RECORDS", "line-records.csv")


def main() -> int:
    programmers = tavoxlink.search()
    if not programmers:
        print("no programmer found", file=sys.stderr)
        return 1
    lock = threading.Lock()
    new = not os.path.exists(RECORDS)
    with open(RECORDS, "a", newline="", encoding="utf-8") as out:
        writer = csv.writer(out)
        if new:
            writer.writerow(["time", "programmer", "channel", "serial", "result", "text",
                             "present_to_done_s", "done_to_gone_s"])

        def board_done(board: tavoxlink.Board) -> None:
            with lock:  # the callbacks come from the channels' threads
                writer.writerow([
                    datetime.datetime.now().isoformat(timespec="seconds"), board.programmer,
                    board.channel, board.serial, "PASS" if board.passed else "FAIL",
                    board.result.text, f"{board.present_s:.2f}",
                    "" if board.gone_s is None else f"{board.gone_s:.2f}",
                ])
                out.flush()

        def state_changed(channel: int, state: tavoxlink.State, text: str) -> None:
            with lock:  # one channel's line at a time, never two run together
                print(f"ch {channel}: {state.value} {text}".rstrip(), file=sys.stderr)

        print(f"{len(programmers)} programmers armed; Ctrl+C ends the line", file=sys.stderr)
        summary = tavoxlink.auto(programmers, PROJECT, on_board=board_done,
                                 on_state=state_changed, serials=itertools.count(FIRST_SERIAL))
    for channel in summary:
        print(f"ch {channel.channel} {channel.programmer}: {channel.passed} passed, "
              f"{channel.failed} failed, last serial {channel.last_serial}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
