/* SPDX-FileCopyrightText: 2026 The TavoxLink developers */
/* SPDX-License-Identifier: LGPL-2.1-or-later */

/*
 * Part of the line layer's C interface: include tavoxline.h, which includes this.
 *
 * The record store: serial number series and one production record per device and step, in
 * SQLite (one PC) or PostgreSQL (a line of stations sharing its series). A store is opened as
 * tavox opens it: connected when first asked and again after a failure, every wait bounded
 * (TAVOX_CONNECT_TIMEOUT, TAVOX_STATEMENT_TIMEOUT, or the configuration file), with a local
 * spool that keeps records and settlements the store cannot take and delivers them, in order
 * and once, when it answers again; with a serial lease (TAVOX_SERIAL_LEASE) numbers are held
 * ahead of need.
 *
 * A number of a series is `issued` before its overwrite block is sent and goes back to the pool
 * (`returned`) only when it provably never reached a chip; a number whose outcome nobody knows
 * stays issued for good. A host that runs its own cycles issues, writes, settles and records:
 *
 *     tavoxline_store* store = NULL;
 *     char error[TAVOXLINE_TEXT_MAX];
 *     if (tavoxline_store_open(NULL, &store, error) != TAVOXLINE_OK) { ... }
 *     uint64_t last = 99999;
 *     tavoxline_series_open(store, "board-a", 10000, 1, &last, NULL, error);
 *     tavoxline_recipient socket = {"5A170001", 0, NULL, "Board.pack"};
 *     uint64_t number = 0;
 *     if (tavoxline_series_issue(store, "board-a", &socket, 1, &number, error) == TAVOXLINE_OK) {
 *         ... DownOverBlockE with the number, ProgDevice, follow the cycle ...
 *         tavoxline_series_settle(store, "board-a", &number, 1, TAVOXLINE_NUMBER_USED, error);
 *         tavoxline_store_add_record(store, "{\"time\": ..., \"serial\": 10000, ...}", error);
 *     }
 *     tavoxline_store_close(store);
 *
 * (tavoxline_program_board of tavoxline_cycle.h does all of it for one board.)
 *
 * Threads: unlike other handles, one store may be used from several threads at once; their
 * calls take turns inside it, each for the time of its own request, so the channels of a gang
 * can share one store (and its serial lease).
 * Failures common to the functions that reach the store:
 *   TAVOXLINE_STORE_UNREACHABLE: the store did not answer within its bounds (and, where a
 *     function says so, the spool could not keep the entry either); `error` says why.
 *   TAVOXLINE_STORE_REFUSED: the store works but says no (its schema is newer than this
 *     layer's, a series clashes with the one asked for, a series at its end).
 *   TAVOXLINE_INVALID_ARGUMENT: a null handle or text where one is needed; nothing was done.
 *   TAVOXLINE_INTERNAL_ERROR: out of memory.
 */
#ifndef TAVOXLINE_STORE_H
#define TAVOXLINE_STORE_H

#include "tavoxline.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A store opened with tavoxline_store_open; see store_handle.h inside the layer. */
typedef struct tavoxline_store tavoxline_store;

/*
 * tavoxline_store_open: opens the record store at `location`, or, with `location` null, the
 * one tavox would use: TAVOX_DB, else the key `db` of the configuration file (TAVOX_CONFIG,
 * else /etc/tavox/tavox.conf), else sqlite:$XDG_STATE_HOME/tavox/line.db
 * (~/.local/state/tavox/line.db). A location is "sqlite:PATH" or "postgresql://USER@HOST/DB";
 * one that names a password is refused (libpq takes it from PGPASSWORD or ~/.pgpass).
 * Opening asks the store nothing: the first call that needs it connects, so a store that is
 * away shows there (records then wait in the spool).
 *   store: receives the handle; release it with tavoxline_store_close.
 * Results:
 *   TAVOXLINE_OK: `*store` is set.
 *   TAVOXLINE_INVALID_ARGUMENT: `store` is null, or `location` is empty, of no known kind or
 *     names a password (`error` never shows the secret).
 *   TAVOXLINE_STORE_REFUSED: the location chosen from TAVOX_DB or the configuration file is
 *     wrong, the configuration file cannot be read or is refused (not owned by root or the
 *     user, writable by others, a key it does not know), or a bound is no number in range.
 */
tavoxline_status tavoxline_store_open(const char* location, tavoxline_store** store, char* error);

/*
 * tavoxline_store_close: closes the store; records and settlements the store did not take are
 * in the spool, delivered by the next host that reaches it. Null is allowed.
 */
void tavoxline_store_close(tavoxline_store* store);

/*
 * tavoxline_store_location: where the store is, fit to print: a PostgreSQL location without
 * its password ("sqlite:/var/lib/tavox/line.db", "postgresql://line@db/production").
 *   location: receives the text; release it with tavoxline_free.
 * Results: TAVOXLINE_OK, TAVOXLINE_INVALID_ARGUMENT (a null argument), TAVOXLINE_INTERNAL_ERROR.
 */
tavoxline_status tavoxline_store_location(tavoxline_store* store, char** location, char* error);

/* A series as the store holds it. */
typedef struct tavoxline_series_state {
    uint64_t start;  /* the first number */
    uint64_t step;   /* from one number to the next, at least 1 */
    int32_t has_end; /* 1: `end` is the last number the series may issue; 0: no end */
    uint64_t end;
    uint64_t next;     /* the first number never issued */
    int32_t imported;  /* 1: continues a serial state file of an earlier tavox */
    uint64_t issued;   /* numbers issued whose outcome is not (or never will be) known */
    uint64_t used;     /* numbers that may have reached a chip */
    uint64_t returned; /* numbers that never reached a chip, to be issued again, lowest first */
} tavoxline_series_state;

/*
 * tavoxline_series_open: the series `name` with this start, step and end, created when the
 * store does not hold it yet (as `tavox program --serial START:STEP --serial-end END --series
 * NAME` does).
 *   name: not empty.
 *   step: at least 1.
 *   end: the last number the series may issue (at least `start`), or null for none.
 *   state: receives the series' state; may be null.
 * Results:
 *   TAVOXLINE_OK: the series is there.
 *   TAVOXLINE_INVALID_ARGUMENT: a null store or name, a step of 0, an end below the start;
 *     nothing was done.
 *   TAVOXLINE_STORE_REFUSED: the store holds the series with another start, step or end
 *     (`error` names the stored values), or the name is refused.
 *   TAVOXLINE_STORE_UNREACHABLE: see above.
 */
tavoxline_status tavoxline_series_open(tavoxline_store* store, const char* name, uint64_t start,
                                       uint64_t step, const uint64_t* end,
                                       tavoxline_series_state* state, char* error);

/*
 * tavoxline_series_read: the state of the series `name` now. Other stations may share the
 * series: this is where it stands, not a promise of the next number.
 * Results:
 *   TAVOXLINE_OK: `*state` is set.
 *   TAVOXLINE_NOT_FOUND: the store holds no such series.
 *   TAVOXLINE_INVALID_ARGUMENT, TAVOXLINE_STORE_UNREACHABLE: see above.
 */
tavoxline_status tavoxline_series_read(tavoxline_store* store, const char* name,
                                       tavoxline_series_state* state, char* error);

/* Who gets a number: written beside it in the number's history. */
typedef struct tavoxline_recipient {
    const char* programmer; /* the programmer's serial number text; null: none */
    int32_t channel;        /* its channel, 0 to 15 */
    const char* station;    /* null: TAVOX_STATION, else this PC's host name */
    const char* project;    /* the project file programmed; null: none */
} tavoxline_recipient;

/*
 * tavoxline_series_issue: one number of the series per recipient, in order, returned numbers
 * first (lowest first), then new ones; all are recorded `issued` at once. Settle each with
 * tavoxline_series_settle when its board's cycle has ended; a number never settled stays issued
 * and is never handed out again.
 *   count: the recipients, and the room in `numbers`; 0 issues nothing.
 *   numbers: receives `count` numbers.
 * Results:
 *   TAVOXLINE_OK: `numbers` holds them.
 *   TAVOXLINE_NOT_FOUND: the store holds no such series (open it with tavoxline_series_open).
 *   TAVOXLINE_STORE_REFUSED: fewer than `count` numbers are left before the series' end; none
 *     is issued.
 *   TAVOXLINE_INVALID_ARGUMENT: a null argument, a channel out of range; none is issued.
 *   TAVOXLINE_STORE_UNREACHABLE: none is issued (with a serial lease: the numbers held were too
 *     few).
 */
tavoxline_status tavoxline_series_issue(tavoxline_store* store, const char* series,
                                        const tavoxline_recipient* recipients, size_t count,
                                        uint64_t* numbers, char* error);

/* How far an issued number came. */
typedef enum tavoxline_number_fate {
    /* The overwrite block may have reached the chip (the board passed, or the chip ended its
       cycle with a failure after the block was sent): the number is used up. */
    TAVOXLINE_NUMBER_USED = 0,
    /* Provably never reached a chip (the project did not open, the overwrite block or the
       start was refused): the number goes back to be issued again. */
    TAVOXLINE_NUMBER_RETURNED = 1
} tavoxline_number_fate;

/*
 * tavoxline_series_settle: the numbers that are still `issued` become used or returned; any
 * other stays as it is (settling twice changes nothing). When nobody knows how far a number
 * came (a time-out, a lost programmer), do not settle it: it stays issued for good.
 *   numbers: `count` numbers of the series; count 0 settles nothing.
 *   fate: a tavoxline_number_fate, passed as an int32_t so that any value a caller sends is
 *     checked, not taken on trust.
 * Results:
 *   TAVOXLINE_OK: settled, or kept in the spool while the store is away, to be settled when it
 *     answers again.
 *   TAVOXLINE_INVALID_ARGUMENT: a null argument, a fate of neither kind.
 *   TAVOXLINE_STORE_UNREACHABLE: the store did not answer and the spool could not keep it.
 */
tavoxline_status tavoxline_series_settle(tavoxline_store* store, const char* series,
                                         const uint64_t* numbers, size_t count, int32_t fate,
                                         char* error);

/*
 * tavoxline_store_add_record: stores one production record, given as a JSON object with the
 * fields of a record as `tavox --json` writes them:
 *   "time"      the start, UTC: "2026-12-14T16:05:05.123Z" (the fraction may be left out);
 *   "action"    "program", "verify", "erase", ... ;
 *   "code"      the result code (TPrgResult); "result" its name ("progDone"), which may be
 *               left out but must agree when given;
 *   "passed"    true or false;
 *   and, each one optional: "programmer", "project", "text" (texts), "channel" (0 to 15),
 *   "serial" (the number written, or null) with "series" (the series it came from, needed with
 *   a number), "phases" (the status texts seen, in order), "duration_ms", "data" (an object:
 *   what the step read), "simulated" (default: whether TAVOX_SIM is set), "station",
 *   "operator", "version" (default: TAVOX_STATION or else this PC's host name, the user, this
 *   layer's version),
 *   "present_to_done_ms", "done_to_gone_ms" (an unattended line's times), "id" (1 to 64
 *   letters, digits, '-' or '_': a record added again with the same id, after an outcome that
 *   was not known, is kept once), "unit" (the board's label text, 1 to 128 bytes of UTF-8
 *   without control characters or a space at either end, or null), "rework" (true: the board
 *   was programmed again on purpose after it passed) and "fingerprint" (the release the card
 *   held: 1 to 64 lower-case hexadecimal digits, or null).
 * A record with a field of another name, a value of the wrong kind or out of range is refused
 * whole: nothing is stored.
 * Results:
 *   TAVOXLINE_OK: stored, or kept in the spool while the store is away (delivered once when it
 *     answers again).
 *   TAVOXLINE_INVALID_ARGUMENT: a null argument, or no such record; `error` names the field.
 *   TAVOXLINE_STORE_UNREACHABLE: neither the store nor the spool took it.
 */
tavoxline_status tavoxline_store_add_record(tavoxline_store* store, const char* record_json,
                                            char* error);

/* Which records a report counts; a null text leaves that bound or choice out. */
typedef struct tavoxline_report_filter {
    /* Records that started at or after `since` and ended before `until`: a date ("2026-12-14"),
       a date and time in UTC ("2026-12-14T08:00", "2026-12-14 08:00:30", a trailing "Z" and
       the store's milliseconds allowed) or a span back from now ("12h", "7d", "30m"), as
       `tavox report --since` takes them. */
    const char* since;
    const char* until;
    const char* project;       /* only this project */
    const char* series;        /* only this series */
    int32_t include_simulated; /* 1: count the records made on virtual programmers too */
} tavoxline_report_filter;

/*
 * tavoxline_store_report: the report of the store as one line of JSON, exactly as `tavox report
 * --json` with the same filter writes it (without its line end): {"store", "since", "until",
 * "simulated_included", "project", "series", "results": [{"project", "action", "result",
 * "passed", "devices"}], "programming": [{"project", "passed", "failed", "first_pass_yield"}],
 * "serial_numbers": [{"name", "start", "step", "end", "next", "imported", "issued", "used",
 * "returned"}], "failing_sockets": [{"station", "programmer", "channel", "failed_boards",
 * "result", "text"}] (the sockets whose last boards all failed, as many as the store setting
 * failing_socket_boards says, 3 unless set), "by": [], "groups": [], "failures": [{"code",
 * "result", "text", "records"}] (the most frequent first), "times": {"duration",
 * "present_to_done", "done_to_gone"} (each {"records", "mean_ms", "longest_ms"}),
 * "first_pass": [{"project", "counted_by" ("units", "devices" or "units and devices"), "units",
 * "units_first_passed", "unit_attempts", "reworks", "devices", "devices_passed",
 * "first_pass_yield"}] (a unit counts by its first program attempt; a record without a unit as
 * a device), "fingerprints": [{"project", "fingerprint", "passed", "failed"}]}. Times are UTC
 * in the store's form; texts are escaped to ASCII.
 *   filter: null counts every record but those made on virtual programmers.
 *   report_json: receives the text; release it with tavoxline_free.
 * Results:
 *   TAVOXLINE_OK: `*report_json` is set.
 *   TAVOXLINE_INVALID_ARGUMENT: a null store or report_json, a `since` or `until` that is no
 *     time (`error` says which and what it takes).
 *   TAVOXLINE_STORE_UNREACHABLE: see above.
 */
tavoxline_status tavoxline_store_report(tavoxline_store* store,
                                        const tavoxline_report_filter* filter, char** report_json,
                                        char* error);

/*
 * tavoxline_store_history: every attempt on one board as one line of JSON, exactly as `tavox
 * history --json` writes it (without its line end): {"store", "unit_or_serial", "attempts":
 * [{"started", "ended", "station", "programmer", "channel", "operator", "project",
 * "fingerprint", "action", "unit", "rework", "series", "serial", "phases", "result", "code",
 * "text", "passed", "duration_ms", "present_to_done_ms", "done_to_gone_ms", "simulated"}]}, the
 * oldest attempt first. The attempts are the records whose unit is `unit_or_serial` and, when
 * it is a decimal number, those that wrote it as their serial number. None is an empty list.
 *   unit_or_serial: the unit's text exactly as recorded, or a serial number.
 *   history_json: receives the text; release it with tavoxline_free.
 * Results:
 *   TAVOXLINE_OK: `*history_json` is set.
 *   TAVOXLINE_INVALID_ARGUMENT: a null or empty argument.
 *   TAVOXLINE_STORE_UNREACHABLE: see above.
 */
tavoxline_status tavoxline_store_history(tavoxline_store* store, const char* unit_or_serial,
                                         char** history_json, char* error);

#ifdef __cplusplus
}
#endif

#endif /* TAVOXLINE_STORE_H */
