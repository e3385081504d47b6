#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

# A PostgreSQL record store that goes away under a line, on the throw-away server of pg_virtualenv:
# frozen (SIGSTOP on the postmaster, then on every server process), stopped and started again,
# in the middle of `tavox auto` on four virtual programmers, of a `--repeat` run and of a gang
# run. Afterwards no number is issued twice, every record is in the store once (the spool
# delivered), no board has a number the store does not know, and no command waited longer than
# its bounds. Short bounds keep it quick.
set -euo pipefail
tavox=$1
[ -n "${PGHOST:-}" ] || { echo "no PostgreSQL server (run under pg_virtualenv)"; exit 77; }
dir=$(mktemp -d)
db=tavox_outage_$$
pg() { psql -X -q -At -d "$db" -c "$1"; }
cluster=$(psql -X -At -d postgres -c 'SHOW cluster_name')  # "15/regress"
datadir=$(psql -X -At -d postgres -c 'SHOW data_directory')
postmaster=$(head -1 "$datadir/postmaster.pid")
# The postmaster and its children, each of which has a session of its own.
server_processes() { echo "$postmaster"; ps -o pid= --ppid "$postmaster"; }
freeze() { kill -STOP $(server_processes) 2>/dev/null || true; }
thaw() { kill -CONT $(server_processes) 2>/dev/null || true; }
start_server() {
    pg_ctlcluster "${cluster%/*}" "${cluster#*/}" start >/dev/null 2>&1 || true
    for _ in $(seq 50); do psql -X -At -d postgres -c 'SELECT 1' >/dev/null 2>&1 && break; sleep 0.2; done
    postmaster=$(head -1 "$datadir/postmaster.pid")
}
stop_server() { pg_ctlcluster "${cluster%/*}" "${cluster#*/}" stop -m fast >/dev/null; }
cleanup() {
    thaw
    psql -X -At -d postgres -c 'SELECT 1' >/dev/null 2>&1 || start_server
    dropdb --if-exists "$db" >/dev/null 2>&1 || true
    [ -n "${TAVOX_TEST_KEEP:-}" ] && echo "kept $dir" || rm -rf "$dir"
}
trap cleanup EXIT
createdb "$db"
export TAVOX_DB="postgresql:///$db" XDG_STATE_HOME=$dir/state TAVOX_CONFIG=$dir/none.conf
export TAVOX_CONNECT_TIMEOUT=2 TAVOX_STATEMENT_TIMEOUT=2
fail() { echo "FAILED: $*"; exit 1; }
spooled() {
    [ -f "$dir/state/tavox/spool.db" ] || { echo 0; return; }
    sqlite3 "$dir/state/tavox/spool.db" 'SELECT COUNT(*) FROM spool'
}
# Seconds since the epoch, with a fraction.
now() { date +%s.%N; }
took() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }
within() { awk -v t="$1" -v b="$2" 'BEGIN { exit !(t <= b) }'; }

board='{"timing": {"flash_page_ms": 4, "verify_page_ms": 1}, "board": {"present_ms": [1500, 2500], "absent_ms": [300, 600], "seed": 7}}'
printf '{"programmers": [%s, %s, %s, %s]}\n' "$board" "$board" "$board" "$board" >"$dir/auto.json"
plain='{"timing": {"flash_page_ms": 4, "verify_page_ms": 1}}'
printf '{"programmers": [%s, %s]}\n' "$plain" "$plain" >"$dir/gang.json"

# 1. A frozen postmaster takes the connection and never answers: a run that needs numbers stops
# within the connect bound (each address of localhost once), before it touches a device.
TAVOX_SIM=$dir/gang.json "$tavox" program Demo328P.PACK --serial 100 --series line >/dev/null 2>&1 ||
    fail "the first run"
kill -STOP "$postmaster"
t0=$(now)
status=0
TAVOX_SIM=$dir/gang.json "$tavox" program Demo328P.PACK --serial 100 --series line \
    >"$dir/frozen.out" 2>"$dir/frozen.err" || status=$?
t=$(took "$t0")
kill -CONT "$postmaster"
echo "frozen postmaster: exit $status after $t s: $(tail -1 "$dir/frozen.err")"
[ "$status" -ne 0 ] || fail "a run on a frozen server passed"
within "$t" 7 || fail "a run on a frozen server took $t s"
grep -q ' program ' "$dir/frozen.out" && fail "a device was worked on without a number"

programs() { pg "SELECT COUNT(*) FROM records WHERE action = 'program'"; }
before=$(programs)

# 2. tavox auto through a frozen server (every process: the open connection's statements time
# out), a stopped one and a restarted one.
TAVOX_SIM=$dir/auto.json "$tavox" auto --plain program Demo328P.PACK --serial 100 --series line \
    >"$dir/auto.out" 2>"$dir/auto.err" &
line=$!
sleep 3
freeze
sleep 5
thaw
sleep 2
stop_server
sleep 5
start_server
sleep 4
t0=$(now)
kill -INT "$line"
status=0
wait "$line" || status=$?
t=$(took "$t0")
echo "auto: exit $status, $t s after Ctrl+C"
grep -E '^auto: ' "$dir/auto.out" || true
within "$t" 10 || fail "auto took $t s to end after Ctrl+C"
grep -q 'waiting for store' "$dir/auto.err" || fail "no channel showed that it waited for the store"
grep -Eq 'did not answer within 2 s|timeout expired' "$dir/auto.err" ||
    fail "no wait on the frozen server ended at its bound"
grep -q 'channel .* is out' "$dir/auto.out" && fail "a channel went out: $(grep 'is out' "$dir/auto.out")"
summary=$(grep -E '^auto: [0-9]+ passed, [0-9]+ failed$' "$dir/auto.out") || fail "no counts"
boards=$(awk '{print $2 + $4}' <<<"$summary")
[ "$boards" -ge 4 ] || fail "only $boards boards"
[ "$(spooled)" -eq 0 ] || fail "$(spooled) entries left in the spool"
stored=$(($(programs) - before))
[ "$stored" -eq "$boards" ] || fail "$boards boards, $stored program records in the store"

# 3. --repeat: the server stops between two runs and starts again before the third.
mkfifo "$dir/enter"
TAVOX_SIM=$dir/gang.json "$tavox" program Demo328P.PACK --serial 100 --series line --repeat \
    <"$dir/enter" >"$dir/repeat.out" 2>"$dir/repeat.err" &
repeat=$!
exec 3>"$dir/enter"
sleep 2
stop_server
echo >&3
sleep 6
start_server
echo >&3
sleep 3
echo q >&3
exec 3>&-
status=0
wait "$repeat" || status=$?
echo "--repeat: exit $status"
grep -E '^run [0-9]+: [0-9]+ passed' "$dir/repeat.out" || true
grep -q '^run 3: 2 passed, 0 failed ' "$dir/repeat.out" || fail "the run after the restart did not pass"
grep -q 'no serial number issued' "$dir/repeat.out" || fail "run 2 did not say why it stopped"
[ "$(spooled)" -eq 0 ] || fail "$(spooled) entries left in the spool after --repeat"

# What the store holds: every number once, every record's number known to the store.
twice=$(pg "SELECT serial FROM records WHERE serial IS NOT NULL AND action = 'program' GROUP BY serial HAVING COUNT(*) > 1")
[ -z "$twice" ] || fail "numbers on two records: $twice"
unknown=$(pg "SELECT r.serial FROM records r LEFT JOIN serial_numbers n ON n.series = r.series AND n.number = r.serial WHERE r.serial IS NOT NULL AND n.number IS NULL")
[ -z "$unknown" ] || fail "records with numbers the store never issued: $unknown"
doubled=$(pg "SELECT record_id FROM records WHERE record_id IS NOT NULL GROUP BY record_id HAVING COUNT(*) > 1")
[ -z "$doubled" ] || fail "records stored twice: $doubled"
passed=$(pg "SELECT COUNT(*) FROM records WHERE passed = 1 AND action = 'program'")
used=$(pg "SELECT COUNT(*) FROM serial_numbers WHERE state = 'used'")
echo "store: $passed passed program records, $used numbers used, $(pg "SELECT COUNT(*) FROM serial_numbers WHERE state = 'issued'") issued"
echo "store outage check passed"
