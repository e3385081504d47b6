#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

# tavox auto on four virtual programmers whose boards an operator swaps, interrupted with Ctrl+C
# while cycles run: it ends cleanly after them, every number issued is settled, every board has
# its records, and the summary counts them.
set -euo pipefail
tavox=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cat >"$dir/bench.json" <<'JSON'
{"programmers": [
  {"timing": {"flash_page_ms": 4, "verify_page_ms": 1}, "board": {"present_ms": [1500, 2500], "absent_ms": [400, 900], "seed": 5}},
  {"timing": {"flash_page_ms": 4, "verify_page_ms": 1}, "board": {"present_ms": [1500, 2500], "absent_ms": [400, 900], "seed": 5}},
  {"timing": {"flash_page_ms": 4, "verify_page_ms": 1}, "board": {"present_ms": [1500, 2500], "absent_ms": [400, 900], "seed": 5}},
  {"timing": {"flash_page_ms": 4, "verify_page_ms": 1}, "board": {"present_ms": [1500, 2500], "absent_ms": [400, 900], "seed": 5}}]}
JSON
export TAVOX_SIM=$dir/bench.json TAVOX_DB=sqlite:$dir/line.db
status=0
timeout -s INT 7 "$tavox" auto program Demo328P.PACK --serial 100 --series board \
  >"$dir/out" 2>"$dir/err" || status=$?
cat "$dir/out"
# timeout says 124 when it had to interrupt; tavox must not have ended before.
[ "$status" -eq 124 ] || { echo "tavox ended with $status before Ctrl+C"; cat "$dir/err"; exit 1; }
grep -q '^records in sqlite:' "$dir/out" || { echo "no summary"; exit 1; }
summary=$(grep -E '^auto: [0-9]+ passed, [0-9]+ failed$' "$dir/out") || { echo "no counts"; exit 1; }
boards=$(awk '{print $2 + $4}' <<<"$summary")
[ "$boards" -ge 1 ] || { echo "no board was programmed"; exit 1; }
series=$("$tavox" --json series show board)
echo "$series"
grep -q '"issued":0,' <<<"$series" || { echo "a number is left issued"; exit 1; }
grep -q "\"used\":$boards," <<<"$series" || { echo "used numbers are not the boards: $boards"; exit 1; }
records=$(grep -c ' program   Demo328P.PACK  serial ' "$dir/out")
[ "$records" -eq "$boards" ] || { echo "$records record lines for $boards boards"; exit 1; }
report=$("$tavox" --json report)
grep -q "\"programming\":\[{\"project\":\"Demo328P.PACK\"" <<<"$report" || { echo "$report"; exit 1; }
echo "auto interrupt check passed"
