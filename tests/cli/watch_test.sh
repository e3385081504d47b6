#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later
# tavox list --watch on programmers that come and go: it lists, then prints the removal with
# its channel and serial number (also beside a programmer without one, for a card-less one) and
# the arrival, and ends cleanly on Ctrl+C.
set -euo pipefail
tavox=$1
bench=$(mktemp --suffix=.json)
trap 'rm -f "$bench"' EXIT
cat >"$bench" <<'JSON'
{"programmers": [{"serial": "00000001"},
                 {"serial": "00000002", "unplug_at_ms": 3000, "card": {"state": "missing"}},
                 {"serial": 0}, {"serial": "00000003", "plug_in_at_ms": 4000}]}
JSON
status=0
# The times of the changes are for the person watching: local time, marked with its zone.
out=$(TZ=Europe/Berlin TAVOX_SIM=$bench timeout -s INT 7 "$tavox" --plain list --watch) || status=$?
echo "$out"
# timeout says 124 when it had to interrupt; tavox itself must have ended with 0.
[ "$status" -eq 124 ] || { echo "tavox ended on its own with $status"; exit 1; }
grep -q '^ch  1  00000002  list      FAIL  MMCmissing' <<<"$out"
grep -q 'programmer removed: ch 1  00000002$' <<<"$out" || { echo "no removal"; exit 1; }
grep -q 'programmer plugged in' <<<"$out" || { echo "no arrival"; exit 1; }
grep -q -E '^[0-9]{2}:[0-9]{2}:[0-9]{2} CES?T  programmer removed' <<<"$out" || { echo "no local time"; exit 1; }
[ "$(grep -c -E 'programmer (removed|plugged in)' <<<"$out")" -eq 2 ] || { echo "a change was reported twice"; exit 1; }
echo "watch check passed"
