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
records=$(grep -c ' program   Demo328P.PACK  serial ' "$dir/out")
[ "$records" -eq "$boards" ] || { echo "$records record lines for $boards boards"; exit 1; }
# A board pulled before its number reached the chip gives the number back and the next board takes
# it, so the numbers are checked against the records themselves.
db() { sqlite3 "$dir/line.db" "$1"; }
[ "$(db 'SELECT COUNT(*) FROM records')" -eq "$boards" ] || { echo "the store lacks records"; exit 1; }
twice=$(db 'SELECT serial FROM records WHERE passed = 1 GROUP BY serial HAVING COUNT(*) > 1')
[ -z "$twice" ] || { echo "passed boards share the numbers $twice"; exit 1; }
unused=$(db "SELECT r.serial FROM records r JOIN serial_numbers n ON n.number = r.serial
             WHERE r.passed = 1 AND n.state <> 'used'")
[ -z "$unused" ] || { echo "numbers of passed boards are not used: $unused"; exit 1; }
lost=$(db 'SELECT number FROM serial_numbers WHERE number NOT IN (SELECT serial FROM records)')
[ -z "$lost" ] || { echo "numbers taken without a board: $lost"; exit 1; }
next=$(db "SELECT next_number - start_number FROM series WHERE name = 'board'")
[ "$(db 'SELECT COUNT(*) FROM serial_numbers')" -eq "$next" ] || { echo "numbers skipped"; exit 1; }
report=$("$tavox" --json report --include-simulated)
grep -q "\"programming\":\[{\"project\":\"Demo328P.PACK\"" <<<"$report" || { echo "$report"; exit 1; }
echo "auto interrupt check passed"
