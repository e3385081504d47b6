#!/bin/bash
# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The dashboard on a large store, run by hand: dashboard_bench.sh TAVOX [RECORDS] [FOLLOWERS]
#  1. each view of the JSON API on a SQLite store of RECORDS records (default 10^6) of a year of
#     a line of 16 sockets, one unit a record (goal: each at most 200 ms), the median of 5;
#  2. a gang of 16 virtual programmers, 5 runs, alone and while FOLLOWERS (default 20) clients
#     follow the live feed (goal: the ratio at most 1.02).
set -euo pipefail
tavox=${1:?the tavox binary}
records=${2:-1000000}
followers=${3:-20}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_STATE_HOME=$work/state TAVOX_CONFIG=$work/none.conf TAVOX_SIM_LATENCY_MS=1
unset TAVOX_DB
db=sqlite:$work/line.db

# The store's schema as tavox makes it, then the records in the store's own form.
TAVOX_SIM=1 "$tavox" --db "$db" -q program Demo328P.PACK >/dev/null 2>&1
start=$(date +%s%3N)
sqlite3 "$work/line.db" <<SQL
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < $records)
INSERT INTO records (started_at, ended_at, station, operator, version, programmer, channel,
  action, project, phases, result, code, text, passed, duration_ms, data, present_to_done_ms,
  done_to_gone_ms, unit)
SELECT strftime('%Y-%m-%dT%H:%M:%fZ', (1767225600000 + i * 31) / 1000.0, 'unixepoch'),
  strftime('%Y-%m-%dT%H:%M:%fZ', (1767225600000 + i * 31 + 2200) / 1000.0, 'unixepoch'),
  'line-1', 'anna', '1.0.0', printf('5A17%04X', i % 16 + 1), i % 16, 'program',
  CASE i % 3 WHEN 0 THEN 'Demo328P.PACK' WHEN 1 THEN 'DemoX128.PACK' ELSE 'Demo168.PACK' END,
  'erase Chip;prog Flash;verify Flash',
  CASE WHEN i % 50 = 7 THEN 'VerifyErr' ELSE 'progDone' END, CASE WHEN i % 50 = 7 THEN 27 ELSE 2 END,
  CASE WHEN i % 50 = 7 THEN 'verify error' ELSE 'operation successful' END,
  CASE WHEN i % 50 = 7 THEN 0 ELSE 1 END, 2200, '{}', 2400, 3100, printf('U-%08d', i)
FROM n;
SQL
echo "made a store of $records records in $(( ($(date +%s%3N) - start) / 1000 )) s"

"$tavox" serve --db "$db" --listen 127.0.0.1:0 >"$work/serve.out" 2>&1 &
for _ in $(seq 50); do grep -q http "$work/serve.out" && break; sleep 0.1; done
url=$(grep -o 'http://[0-9.:]*/' "$work/serve.out")

# A parameter of its own for each request: the server keeps a report for a few seconds, and
# this times the work of making one.
median_ms() {
  local sep='?'
  [[ $1 == *\?* ]] && sep='&'
  for i in 1 2 3 4 5; do curl -s -o /dev/null -w '%{time_total}\n' "$1${sep}run=$i"; done |
    sort -n | sed -n 3p | awk '{printf "%.0f", $1 * 1000}'
}
echo "view                                   median of 5"
for view in api/live api/alarms api/series "api/report" "api/report?since=8h" \
            "api/report?by=hour&since=12h" "api/report?by=station,programmer" \
            "api/history?q=U-00500000" "api/history?q=424242"; do
  printf '%-38s %6s ms\n' "/$view" "$(median_ms "$url$view")"
done

gang_seconds() {
  local begin end
  begin=$(date +%s%N)
  for _ in 1 2 3 4 5; do
    TAVOX_SIM=16 "$tavox" --db "$db" -q program Demo328P.PACK >/dev/null 2>&1 || true
  done
  end=$(date +%s%N)
  echo "scale=3; ($end - $begin) / 1000000000" | bc
}
alone=$(gang_seconds)
for _ in $(seq "$followers"); do curl -s -N "${url}api/events" >/dev/null & done
sleep 1
followed=$(gang_seconds)
echo "gang of 16, 5 runs: alone $alone s, with $followers live feeds $followed s," \
  "ratio $(echo "scale=3; $followed / $alone" | bc)"
