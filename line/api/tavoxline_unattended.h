/* SPDX-FileCopyrightText: 2026 The TavoxLink developers */
/* SPDX-License-Identifier: LGPL-2.1-or-later */

/*
 * Part of the line layer's C interface: include tavoxline.h, which includes this.
 *
 * The unattended channel: a programmer that programs each board put into its socket once, shows
 * pass or fail until the board is taken out, and arms again, as `tavox auto` and the gang
 * station's Unattended run their channels (one copy of these rules for every host):
 *  - The probe. An armed channel reads its socket every 250 ms, with the call the project's
 *    supply asks for ("Target powered by" of GetProjParams): a target that supplies itself by
 *    its voltage (GetTargVolt: 1.5 V and more is a board, under 0.5 V none, in between the read
 *    tells nothing); one the programmer supplies by the lock-bit read on the open project
 *    (GetFuses 'L': resOk, SignatureErr or ProtectedErr is a board; PwrDownErr or progTimeOutErr
 *    none; anything else tells nothing). A self-supplied socket that reads 0 V asks its
 *    programmer whether it still holds the project (GetFileState) on its first empty read and
 *    then every 5 s.
 *  - Out. Results that say the programmer, its card or the project is gone (noProg, progDefect,
 *    progComErr, invFile, FileNotFound, FileErr, the card's MMC errors) take the channel out
 *    with that reason, named "communication error" when the status poll says the programmer
 *    itself is gone. A project that is no longer open (FileNotFound) is not opened again by the
 *    probe: whatever the card now holds under that name is nobody's choice.
 *  - The debounce. A board counts as in after two agreeing reads in a row and as out after two;
 *    a read that tells nothing breaks a run, so a half-in or bouncing board starts nothing.
 *  - Once per board. A board that came gets one cycle; passed or failed, the channel waits
 *    until it is out, so a failed board is retried only when it is put back. A board pulled
 *    during its cycle fails; a cycle that ends with the channel out fails its board, and the
 *    channel is out.
 *
 * A channel on a programmer runs the board cycle of tavoxline_cycle.h (tavoxline_program_board:
 * a serial number from the series, written, verified with the number in place, settled and
 * recorded). A board the series gives no number (the series at its end, the store away) fails
 * with the store's reason, untouched, and like any failed board is not retried until it is taken
 * out and put back; so does a board whose record reached neither the store nor its spool (its
 * result is then ParmErr unless the cycle failed). Options the cycle refuses take the channel
 * out at its first board. The
 * channel runs on a thread of its own, or its host steps it; the host hears of each happening
 * through a callback, or waits for them:
 *
 *     tavoxline_unattended_options options = {0};
 *     options.board.project = "BOARD.PACK";
 *     options.board.verify = 1;
 *     tavoxline_unattended* line = NULL;
 *     char error[TAVOXLINE_TEXT_MAX];
 *     AbortAll();                                      tavoxlink.h: the channels first
 *     if (tavoxline_unattended_open(0, &options, &line, error) != TAVOXLINE_OK) { ... }
 *     tavoxline_unattended_run(line, error);
 *     tavoxline_happening h;
 *     while (!stopping) {
 *         if (tavoxline_unattended_wait(line, &h, 1000) == TAVOXLINE_OK &&
 *             h.kind == TAVOXLINE_BOARD_DONE)
 *             printf("%s: %s\n", h.passed ? "passed" : "failed", h.text);
 *     }
 *     tavoxline_unattended_close(line);                 the running cycle ends first
 *
 * A host that makes its own reads and cycles (a test executive with its own fixture, say) uses
 * a channel of its own making (tavoxline_unattended_new) and feeds it: each read, each cycle's
 * end, with the times it took them; the channel answers with the same happenings.
 *
 * Threads: the functions of one channel are called from one thread at a time, except
 * tavoxline_unattended_stop and tavoxline_unattended_state of a channel made by _open, which any
 * thread may call at any time, and tavoxline_unattended_wait, which another thread may call
 * while the channel runs.
 * A channel that runs on its thread makes every call of its programmer channel there: call
 * nothing of tavoxlink.h on that programmer channel meanwhile.
 */
#ifndef TAVOXLINE_UNATTENDED_H
#define TAVOXLINE_UNATTENDED_H

#include "tavoxline.h"
#include "tavoxline_cycle.h"
#include "tavoxline_store.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A channel, made by tavoxline_unattended_open or tavoxline_unattended_new. */
typedef struct tavoxline_unattended tavoxline_unattended;

/* One read of a socket. */
typedef enum tavoxline_presence {
    TAVOXLINE_ABSENT = 0,  /* the socket is empty */
    TAVOXLINE_PRESENT = 1, /* a board is in */
    TAVOXLINE_UNKNOWN = 2  /* the read told nothing (a supply still ramping, a busy programmer) */
} tavoxline_presence;

/* What a channel shows. */
typedef enum tavoxline_channel_state {
    TAVOXLINE_ARMED = 0,       /* waiting for a board */
    TAVOXLINE_PROGRAMMING = 1, /* a cycle runs on the board that came */
    TAVOXLINE_PASSED = 2,      /* the board passed: take it out */
    TAVOXLINE_FAILED = 3,      /* the board failed: take it out (it is not retried) */
    TAVOXLINE_LOST = 4         /* the programmer, its card or the project is gone: out */
} tavoxline_channel_state;

typedef enum tavoxline_happening_kind {
    TAVOXLINE_BOARD_IN = 0,      /* a board came (dated from its first present read) */
    TAVOXLINE_CYCLE_STARTED = 1, /* its cycle starts now */
    TAVOXLINE_BOARD_DONE = 2,    /* its cycle ended: passed, result, text, present_to_done_ms */
    TAVOXLINE_BOARD_OUT = 3,     /* the board is out (dated from its first absent read) */
    TAVOXLINE_CHANNEL_LOST = 4   /* the channel is out: result and text say why */
} tavoxline_happening_kind;

/* What happened on a channel, in the order it happened. */
typedef struct tavoxline_happening {
    tavoxline_happening_kind kind;
    int32_t channel;               /* the programmer channel (or the number given to _new) */
    int64_t at_ms;                 /* when, on the channel's clock (see at_ms of the functions) */
    tavoxline_channel_state state; /* the channel's state after it */
    int32_t boards_passed;         /* the channel's counts after it */
    int32_t boards_failed;
    int32_t passed;                /* BOARD_DONE: nonzero when the board passed */
    int64_t present_to_done_ms;    /* BOARD_DONE: from the board's first present read to the end */
    int64_t done_to_gone_ms;       /* BOARD_OUT: from the end of the board's cycle to its first
                                      absent read; otherwise 0 */
    int32_t result;                /* BOARD_DONE: the cycle's end (progDone when it passed);
                                      CHANNEL_LOST: the answer that took the channel out */
    int32_t has_serial;            /* BOARD_DONE of a channel with a series: nonzero when the board
                                      was given a number */
    uint64_t serial;               /* that number */
    const char* records_json;      /* BOARD_DONE of a channel on a programmer: the cycle's records
                                      as tavoxline_program_board gives them ("[]" when none ran);
                                      otherwise null. Owned by the channel: valid during the
                                      callback, or until the next tavoxline_unattended_wait or
                                      tavoxline_unattended_close of the channel */
    char text[TAVOXLINE_TEXT_MAX]; /* BOARD_DONE: the cycle's text; CHANNEL_LOST: the reason;
                                      otherwise empty */
} tavoxline_happening;

/*
 * Called with each happening, on the thread that runs or steps the channel (or feeds it), as
 * it happens; CYCLE_STARTED before the cycle runs. `happening` lives for the call only. It must
 * not call the library on the channel's programmer, nor close or step the channel.
 */
typedef void (*tavoxline_happening_callback)(void* user_data, const tavoxline_happening* happening);

/* Zero-initialised options are the defaults, except board.project, which is required. */
typedef struct tavoxline_unattended_options {
    tavoxline_board_options board; /* each board's cycle, as tavoxline_program_board takes it */
    tavoxline_store* store;        /* the store of board.series and of the records; null: none (then
                                      board.series must be null); used only by the channel's thread
                                      while the channel runs, and must outlive the channel */
    tavoxline_happening_callback on_happening; /* null: the happenings wait for
                                                  tavoxline_unattended_wait */
    void* user_data;                           /* passed to on_happening as it is */
} tavoxline_unattended_options;

/*
 * tavoxline_unattended_open: makes an armed channel on programmer channel `channel` (of
 * tavoxlink.h's search: run AbortAll first). Reads the project's parameters for the probe
 * (GetProjParams) and opens the project (closing what is open). The options are copied: the
 * texts may go once the call returns.
 *   channel: 0 to 15.
 *   options: the board's cycle; the callback.
 *   unattended: receives the channel; release it with tavoxline_unattended_close.
 *   error: TAVOXLINE_TEXT_MAX bytes or null.
 * Results:
 *   TAVOXLINE_OK: `*unattended` is set. A programmer, card or project that is gone gives a
 *     channel that is out from the start (its CHANNEL_LOST happening says why).
 *   TAVOXLINE_INVALID_ARGUMENT: a null `options`, `unattended` or project, a series without a
 *     store, a channel out of range; nothing was done.
 *   TAVOXLINE_DEVICE_FAILED: the parameters do not say how the target is supplied (`error`
 *     holds the text that came back); no channel was made.
 *   TAVOXLINE_INTERNAL_ERROR: out of memory.
 */
tavoxline_status tavoxline_unattended_open(int32_t channel,
                                           const tavoxline_unattended_options* options,
                                           tavoxline_unattended** unattended, char* error);

/*
 * tavoxline_unattended_new: makes an armed channel that makes no calls of its own: the host
 * feeds it its reads and cycle ends (tavoxline_unattended_feed and the functions after it).
 *   channel: any number, given back in each happening.
 *   on_happening, user_data: the callback, or null: the happenings wait for
 *     tavoxline_unattended_wait.
 * Results: TAVOXLINE_OK; TAVOXLINE_INVALID_ARGUMENT (null `unattended`);
 *   TAVOXLINE_INTERNAL_ERROR (out of memory).
 */
tavoxline_status tavoxline_unattended_new(int32_t channel,
                                          tavoxline_happening_callback on_happening,
                                          void* user_data, tavoxline_unattended** unattended);

/*
 * tavoxline_unattended_close: stops the channel, waits until a cycle that runs on its thread
 * has ended (bounded by board.timeout_ms), and releases it with the happenings not yet waited
 * for. Null is allowed.
 */
void tavoxline_unattended_close(tavoxline_unattended* unattended);

/*
 * tavoxline_unattended_step: one read of the socket of a channel made by _open, on the calling
 * thread; when the read brings a board, that board's whole cycle (the call then takes as long
 * as the cycle). Times (at_ms) are milliseconds since the channel was opened. A channel that
 * is out, or programming, reads nothing. Call it every 250 ms or so.
 * Results: TAVOXLINE_OK; TAVOXLINE_INVALID_ARGUMENT: a null channel, one made by _new, or one
 *   that runs on its thread.
 */
tavoxline_status tavoxline_unattended_step(tavoxline_unattended* unattended, char* error);

/*
 * tavoxline_unattended_run: runs a channel made by _open on a thread of the layer: its socket
 * read every 250 ms, each board's cycle, until tavoxline_unattended_stop or the channel is out.
 * Results: TAVOXLINE_OK (also when it runs already); TAVOXLINE_INVALID_ARGUMENT: a null
 *   channel or one made by _new; TAVOXLINE_INTERNAL_ERROR: no thread could be made.
 */
tavoxline_status tavoxline_unattended_run(tavoxline_unattended* unattended, char* error);

/*
 * tavoxline_unattended_stop: asks a running channel to end and returns at once. Its watch of
 * the socket ends at once; a cycle that runs is followed to its end first, so its board is
 * done, settled and recorded. A channel that does not run is left as it is. Any thread may
 * call it. Results: TAVOXLINE_OK; TAVOXLINE_INVALID_ARGUMENT (null).
 */
tavoxline_status tavoxline_unattended_stop(tavoxline_unattended* unattended);

/*
 * tavoxline_unattended_wait: takes the oldest happening not yet taken into `happening`,
 * waiting at most `timeout_ms` for one while the channel runs on its thread (a channel that
 * does not run does not wait). Happenings wait only for a channel without a callback; the
 * channel keeps the last 4096 of them (older ones are dropped).
 * Results:
 *   TAVOXLINE_OK: `*happening` is set (its records_json stays valid until the next wait).
 *   TAVOXLINE_NOT_FOUND: none came within the time, or none waits and the channel does not
 *     run (it has ended: stopped, or out).
 *   TAVOXLINE_INVALID_ARGUMENT: a null argument or a negative time-out.
 */
tavoxline_status tavoxline_unattended_wait(tavoxline_unattended* unattended,
                                           tavoxline_happening* happening, int32_t timeout_ms);

/*
 * tavoxline_unattended_state: the channel's state and counts, any time, from any thread (for
 * a channel made by _new: from the thread that feeds it).
 *   state, boards_passed, boards_failed: out, each may be null.
 *   reason: TAVOXLINE_TEXT_MAX bytes or null: why the channel is out, or why its last board
 *     failed.
 *   running: out, may be null: nonzero while the channel runs on its thread.
 * Results: TAVOXLINE_OK; TAVOXLINE_INVALID_ARGUMENT (null channel).
 */
tavoxline_status tavoxline_unattended_state(tavoxline_unattended* unattended,
                                            tavoxline_channel_state* state, int32_t* boards_passed,
                                            int32_t* boards_failed, char* reason, int32_t* running);

/*
 * Feeding a channel made by _new. Each takes what the host saw at `at_ms` (its own clock in
 * milliseconds; it must not go back) and tells the happenings it brings, through the callback or
 * for tavoxline_unattended_wait, before it returns. They return TAVOXLINE_OK, or
 * TAVOXLINE_INVALID_ARGUMENT for a null channel, a channel made by _open, or a read, result or
 * time out of range.
 *
 * tavoxline_unattended_feed: one read of the socket. Reads while a cycle runs, or while the
 * channel is out, are not taken. A read that settles a new board gives BOARD_IN and
 * CYCLE_STARTED: the host now runs one cycle on it and reports its end.
 */
tavoxline_status tavoxline_unattended_feed(tavoxline_unattended* unattended,
                                           tavoxline_presence read, int64_t at_ms);
/*
 * tavoxline_unattended_feed_answer: a read that got an answer of the library instead of a
 * presence (`result` and its `text`): one that says the programmer, its card or the project is
 * gone takes the channel out (CHANNEL_LOST with that text); any other is a read that tells
 * nothing.
 */
tavoxline_status tavoxline_unattended_feed_answer(tavoxline_unattended* unattended, int32_t result,
                                                  const char* text, int64_t at_ms);
/*
 * tavoxline_unattended_cycle_ended: the end of the cycle CYCLE_STARTED asked for: its final
 * result (progDone: passed) and text. A result that says the channel is gone fails the board and
 * takes the channel out (BOARD_DONE, then CHANNEL_LOST). Ignored when no cycle was asked for.
 */
tavoxline_status tavoxline_unattended_cycle_ended(tavoxline_unattended* unattended, int32_t result,
                                                  const char* text, int64_t at_ms);
/*
 * tavoxline_unattended_lose: the channel is out (the host's own reason; a board whose cycle
 * runs fails). Ignored when it is out already.
 */
tavoxline_status tavoxline_unattended_lose(tavoxline_unattended* unattended, int32_t result,
                                           const char* text, int64_t at_ms);

/*
 * tavoxline_unattended_probe: one read of the socket of a channel made by _open, by the probe's
 * rules above (the programmer check included), given to the caller instead of to the channel:
 * for a host that keeps a channel of its own (_new) and runs its own cycles, but reads its
 * sockets as every host does. Call it only while no cycle runs on the programmer.
 *   read: out: the read (TAVOXLINE_UNKNOWN when the channel is out).
 *   result, text: out, each may be null (text: TAVOXLINE_TEXT_MAX bytes): when the read takes
 *     the channel out, the answer that says so ("communication error" for a programmer gone);
 *     resNone and an empty text otherwise.
 * Results:
 *   TAVOXLINE_OK: `*read` is set.
 *   TAVOXLINE_DEVICE_FAILED: the programmer, its card or the project is gone (feed the answer
 *     to the host's channel with tavoxline_unattended_lose).
 *   TAVOXLINE_INVALID_ARGUMENT: a null channel or `read`, a channel made by _new, or one that
 *     runs on its thread.
 */
tavoxline_status tavoxline_unattended_probe(tavoxline_unattended* unattended,
                                            tavoxline_presence* read, int32_t* result, char* text);

/*
 * The debounce on its own, for a host that reads a socket and keeps nothing else of the rules:
 * a board counts as in after two agreeing reads in a row and as out after two, a read that tells
 * nothing breaks a run. The caller keeps the state, starting from TAVOXLINE_DEBOUNCE_START.
 */
typedef struct tavoxline_debounce {
    tavoxline_presence settled; /* what the reads settled so far (TAVOXLINE_UNKNOWN: nothing) */
    tavoxline_presence last;    /* the last read */
    int64_t run_start_ms;       /* when the run of reads that agree with `last` began */
} tavoxline_debounce;

#define TAVOXLINE_DEBOUNCE_START \
    { TAVOXLINE_UNKNOWN, TAVOXLINE_UNKNOWN, 0 }

/*
 * tavoxline_debounce_feed: one read taken at `at_ms` (the caller's clock). Returns 1 when the
 * read settles a new state (then `debounce->settled` is it, and `*since_ms`, when not null, the
 * time of the first read of the run that settled it), 0 when it does not, and -1 for a null
 * `debounce` or a read out of range (nothing changed).
 */
int32_t tavoxline_debounce_feed(tavoxline_debounce* debounce, tavoxline_presence read,
                                int64_t at_ms, int64_t* since_ms);

/* The name of a state ("armed", "programming", "passed", "failed", "lost"); never null. */
const char* tavoxline_channel_state_name(tavoxline_channel_state state);

#ifdef __cplusplus
}
#endif

#endif /* TAVOXLINE_UNATTENDED_H */
