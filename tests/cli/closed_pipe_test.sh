#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

# tavox whose reader closes its end of the pipe, as a test executive that stops reading does
# (tavox ... | head -1): the run goes on to its end, every record reaches the store, every number
# is settled, and tavox says so on stderr and ends with exit status 1, with and without --events,
# for a reader gone before the first line, and for tavox auto.
set -euo pipefail
tavox=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
programmer='{"timing": {"erase_ms": 2, "flash_page_ms": 1, "verify_page_ms": 20, "eeprom_page_ms": 1, "userrow_ms": 1, "fuses_ms": 1}}'
{
  printf '{"latency_ms": 0, "programmers": [%s' "$programmer"
  for _ in 2 3 4 5 6 7 8; do printf ', %s' "$programmer"; done
  printf ']}\n'
} >"$dir/bench.json"
export TAVOX_SIM=$dir/bench.json TAVOX_DB=sqlite:$dir/line.db
db() { sqlite3 "$dir/line.db" "$1"; }
fail() { echo "$1"; cat "$dir/err"; exit 1; }

# check NAME RECORDS SERIES: tavox's exit status, its message, the records and the series.
check() {
  [ "$status" -eq 1 ] || fail "$1: tavox ended with $status"
  grep -q '^tavox: cannot write the results to standard output$' "$dir/err" ||
    fail "$1: no word of the lost results"
  [ -s "$dir/first" ] || [ "$1" = "gone before" ] || fail "$1: the reader got nothing"
  records=$(db "SELECT COUNT(*) FROM records WHERE series = '$3'")
  [ "$records" -eq "$2" ] || fail "$1: $records records of $2 in the store"
  used=$(db "SELECT COUNT(*) FROM serial_numbers WHERE series = '$3' AND state = 'used'")
  [ "$used" -eq 8 ] || fail "$1: $used numbers of 8 used"
  echo "$1: exit 1, $records records, 8 numbers used"
}

set +e
# The reader stops after the first record; the verify's records come after it is gone.
"$tavox" program Demo328P.PACK --serial 100 --series lines verify Demo328P.PACK \
  2>"$dir/err" | head -1 >"$dir/first"
status=${PIPESTATUS[0]}
check "record lines" 16 lines

"$tavox" --events program Demo328P.PACK --serial 100 --series events 2>"$dir/err" |
  head -1 >"$dir/first"
status=${PIPESTATUS[0]}
grep -q '^{"event":"run"' "$dir/first" || fail "events: the reader did not get the run"
check "events" 8 events

: >"$dir/first"
"$tavox" --json program Demo328P.PACK --serial 100 --series gone 2>"$dir/err" | true
status=${PIPESTATUS[0]}
check "gone before" 8 gone

# Each board in its socket from the start is programmed once; Ctrl+C ends the line.
timeout --preserve-status -s INT 6 "$tavox" auto program Demo328P.PACK --serial 100 \
  --series line 2>"$dir/err" | head -1 >"$dir/first"
status=${PIPESTATUS[0]}
check "auto" 8 line
echo "closed pipe check passed"
