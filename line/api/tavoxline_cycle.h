/* SPDX-FileCopyrightText: 2026 The TavoxLink developers */
/* SPDX-License-Identifier: LGPL-2.1-or-later */

/* Part of the line layer's C interface: include tavoxline.h, which includes this. */
#ifndef TAVOXLINE_CYCLE_H
#define TAVOXLINE_CYCLE_H

#include "tavoxline.h"
#include "tavoxline_store.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * A board's cycle, as tavox runs it on one programmer:
 *
 *     tavoxline_board_options options = {0};
 *     options.project = "BOARD.PACK";
 *     options.series = "line-7";         a series of the store (tavoxline_store.h)
 *     options.serial_area = 'E';
 *     options.serial_address = 0x10;
 *     options.verify = 1;
 *     int32_t result = resNone;
 *     char* records = NULL;
 *     char error[TAVOXLINE_TEXT_MAX];
 *     AbortAll();                        tavoxlink.h: the channels first
 *     tavoxline_status status =
 *         tavoxline_program_board(store, 0, &options, &result, &records, error);
 *     TAVOXLINE_OK: passed; TAVOXLINE_DEVICE_FAILED: result names the error
 *     tavoxline_free(records);
 *
 * Serial numbers. With a series, one number is issued to the board in the store before
 * anything is sent (recorded as issued, with the programmer, channel, station and project). It
 * goes as an overwrite block (DownOverBlockF/E/U) into the open project's working copy before
 * the start, and a verify writes it there again, so the chip is compared with the image that
 * was programmed. Before the block is sent it is checked against the part that the project's
 * parameters (GetProjParams) name: a block outside its memory ends the cycle with ParmErr ("the
 * serial number at eeprom 0x400 (4 bytes) cannot be written: ..."). After the program cycle
 * the number is settled from how far it got:
 *  - returned to the series (issued again later) when it provably never reached a chip: the
 *    project did not open, its parameters could not be read, the block or the start was refused
 *    before anything was sent (FileErr, noProg, progBusy or ParmErr for the block; PwrDownErr,
 *    SignatureErr, ProtectedErr, NotEmptyErr, noProg or progBusy for the start); with
 *    burn_on_fail it is used up instead;
 *  - used when the cycle ended with an answer from the chip: progDone, VerifyErr, PwrDownErr,
 *    PwrSupplyErr, SignatureErr, ProtectedErr, NotEmptyErr, limitExc;
 *  - left issued, never handed out again, when nobody knows: a time-out, a block or start that
 *    got no answer or a communication error, a programmer gone.
 *
 * The status poll. GetProgStatus is asked every poll_ms, and again at once after an answer
 * that showed a change (at most 64 times in a row). resOk and the erase, program and verify
 * phases go on; progBusy with "Busy" (another call holds the channel) says nothing of the
 * cycle and is asked again; everything else ends the cycle: progDone, an error, a refused
 * start, a programmer gone, progBusy "USB not connected!!" (no channel list). A cycle without
 * an end within timeout_ms ends as progTimeOutErr "no end of the cycle within N s".
 */

/* What one GetProgStatus answer says of a started cycle. */
typedef enum tavoxline_status_answer {
    TAVOXLINE_ANSWER_STARTED = 0, /* resOk: started, no phase reported yet; goes on */
    TAVOXLINE_ANSWER_PHASE = 1,   /* an erase, program or verify phase; goes on */
    TAVOXLINE_ANSWER_BUSY = 2,    /* progBusy "Busy": another call holds the channel; ask again */
    TAVOXLINE_ANSWER_DONE = 3,    /* progDone: the cycle ended well */
    TAVOXLINE_ANSWER_FAILED = 4   /* anything else: the cycle ended with this code */
} tavoxline_status_answer;

/*
 * tavoxline_status_answer_of: the reading above of one GetProgStatus answer, `code` with its
 * `text` (null reads as empty), for hosts that follow cycles of their own. Pure; callable from
 * any thread.
 */
tavoxline_status_answer tavoxline_status_answer_of(int32_t code, const char* text);

/*
 * Called with each new running phase of a cycle: its status code (eraChip, prgFlash, prgEEp,
 * prgUsrRow, verifyFlash, verifyEEp, verifyUsrRow) and text ("prog Flash"). Called on the
 * thread that called tavoxline_program_board, during that call; `text` lives for the call of
 * the callback only. It must not call the library on the same channel.
 */
typedef void (*tavoxline_phase_callback)(void* user_data, int32_t channel, int32_t code,
                                         const char* text);

/* Zero-initialised options are the defaults, except `project`, which is required. */
typedef struct tavoxline_board_options {
    const char* project;       /* the card file's name ("BOARD.PACK"); not null, not empty */
    const char* series;        /* a series of the store; null or "": no serial number */
    char serial_area;          /* 'F' Flash, 'E' EEprom (also for 0), 'U' user row */
    int32_t serial_address;    /* byte address of the number in that area, from 0 */
    const char* serial_format; /* "u32le" (also for null), "u32be", "ascii" or "hex" */
    int32_t serial_width;      /* digits of the ascii and hex formats, 1 to 32; 0: 8 */
    int32_t verify;            /* nonzero: verify after a program that passed */
    int32_t burn_on_fail;      /* nonzero: a number that never reached its chip is used up */
    int32_t poll_ms;           /* the status poll's period, 1 to 60000; 0: 50 */
    int32_t timeout_ms;        /* the bound of each cycle, from 1; 0: 300000 (5 minutes) */
    tavoxline_phase_callback on_phase; /* null: none */
    void* user_data;                   /* passed to on_phase as it is */
    /* The board's unit (its label's text: 1 to 128 bytes of UTF-8, no control character, no
       space at either end), or null or "": none. With a store, a unit whose program step passed
       before is refused unless `rework`; the records carry it. */
    const char* unit;
    int32_t rework; /* nonzero: the unit may have passed before; its records say rework */
} tavoxline_board_options;

/*
 * tavoxline_program_board: programs the board on `channel` (a channel of tavoxlink.h's search:
 * run AbortAll first) from the card file `options->project`: with a series, issues its number
 * (see above); opens the project (closing whatever is open), writes the number, starts
 * ProgDevice and follows the status to the end; settles the number; when asked and the program
 * passed, opens the project again, writes the same number and runs VerifyDevice the same way.
 * With a store, each cycle's record goes into it (or into its spool while it is out), with the
 * series and number, the station (TAVOX_STATION, else the host name), the operator's login
 * and the layer's version.
 *   store: the store (tavoxline_store.h), or null: no series, no records.
 *   result: out, may be null: the end of the last cycle that ran (progDone when the board
 *     passed, else the failed call's code or the status that ended the cycle), or FileErr when
 *     no number could be issued.
 *   records_json: out, may be null: a JSON array of the records of the cycles that ran (the
 *     program cycle, then the verify cycle), each an object with the fields of a
 *     `tavox --json` record: "time", "programmer" (the channel's line of GetProgIDs),
 *     "channel", "action" ("program" or "verify"), "project", "serial" (the number, or null),
 *     "phases", "result" (the code's name), "code", "text", "passed", "duration_ms",
 *     "simulated", "unit" (null without one), "rework", "fingerprint" (the card's release, or
 *     null), and "data" ({"note": "verified with serial number N"}) for a verify with a
 *     number. Device texts that are not UTF-8 become U+FFFD.
 *     Released with tavoxline_free; null on the paths that ran no cycle.
 *   error: TAVOXLINE_TEXT_MAX bytes or null.
 * Returns:
 *   TAVOXLINE_OK: the board passed; its records are in the store.
 *   TAVOXLINE_DEVICE_FAILED: a cycle failed; `result` and the records say why, the number is
 *     settled as above; error holds the failure's text.
 *   TAVOXLINE_INVALID_ARGUMENT: null options or project, a series without a store, an area,
 *     format, width, address, poll or time-out out of range, a number block over 32 bytes or
 *     across a 256-byte page; nothing was done.
 *   TAVOXLINE_NOT_FOUND: no such series in the store; nothing was done.
 *   TAVOXLINE_STORE_REFUSED: the series has no number left; nothing was sent to the board.
 *     Also a number that its format cannot hold (it is returned to the series), and a unit
 *     that passed before in a run that is no rework (error names it; nothing was done).
 *   TAVOXLINE_STORE_UNREACHABLE: the store did not answer when the number was to be issued
 *     (nothing was sent to the board); or the board ran, but a record or the settlement reached
 *     neither the store nor its spool (records_json and result are given; error says what is
 *     missing).
 *   TAVOXLINE_INTERNAL_ERROR: out of memory, or a fault of the layer.
 * Takes as long as the cycles (each bounded by timeout_ms). Threads: the calls of one channel
 * from one thread, as tavoxlink.h asks; boards on several channels may be programmed at once,
 * one thread each, sharing one store handle.
 */
tavoxline_status tavoxline_program_board(tavoxline_store* store, int32_t channel,
                                         const tavoxline_board_options* options, int32_t* result,
                                         char** records_json, char* error);

#ifdef __cplusplus
}
#endif

#endif /* TAVOXLINE_CYCLE_H */
