/* SPDX-FileCopyrightText: 2026 The TavoxLink developers */
/* SPDX-License-Identifier: LGPL-2.1-or-later */

/*
 * TavoxLine: the line layer of the Tavox production programmers.
 *
 * tavoxlink.h is the programmer's own interface, one call one exchange. This library is what a
 * production line needs beyond one call, with one copy of each rule for every host (tavox, the
 * gang station, the Python module, a C test executive):
 *  - the record store (SQLite or PostgreSQL), serial number series, production records and the
 *    report (tavoxline_store.h);
 *  - a board's cycle: open the project, write its serial number, start, follow the status to
 *    its end, verify with the number in place, settle the number, write the record
 *    (tavoxline_cycle.h);
 *  - the unattended channel: the socket probe, its debounce and the channel's state machine
 *    (tavoxline_unattended.h);
 *  - the project's parameter text read into fields, with the part's memory sizes
 *    (tavoxline_parameters.h);
 *  - the table of result codes with their names and texts (tavoxline_results.h).
 * It sits over the shared libtavoxlink and talks to programmers only through its 45 functions,
 * so the channels are those of tavoxlink.h: search with AbortAll first.
 *
 * Calling convention (every function):
 *  - Functions return a tavoxline_status: TAVOXLINE_OK, or what went wrong. Where a function
 *    takes `error` (a buffer of at least TAVOXLINE_TEXT_MAX bytes, or null), a failure writes its
 *    reason there, terminated and cut to fit; on success it holds an empty text.
 *  - Texts in and out are UTF-8 and zero-terminated. A text the layer returns through a
 *    `char**` is the caller's and is released with tavoxline_free.
 *  - Handles (tavoxline_store, ...) are opaque; each is released by its own close function,
 *    which takes null. A store handle may be used from several threads at once (a gang's
 *    channels share one); any other handle is used by one thread at a time, and different
 *    handles may be used from different threads at once (the calls of one channel still come
 *    from one thread, as tavoxlink.h asks).
 *  - Times in and out are UTC, written as ISO 8601 with a trailing Z.
 *  - No exception leaves the library.
 */
#ifndef TAVOXLINE_H
#define TAVOXLINE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The size every `error` buffer must have, terminator included. */
#define TAVOXLINE_TEXT_MAX 512

typedef enum tavoxline_status {
    TAVOXLINE_OK = 0,
    TAVOXLINE_INVALID_ARGUMENT = 1,  /* the call's own arguments are wrong; nothing was done */
    TAVOXLINE_STORE_UNREACHABLE = 2, /* the store did not answer (and no spool could take it) */
    TAVOXLINE_STORE_REFUSED = 3,     /* the store said no: a series at its end, a clash */
    TAVOXLINE_NOT_FOUND = 4,         /* no such series, record or unit */
    TAVOXLINE_DEVICE_FAILED = 5,     /* the programmer's answer ended the work (see its result) */
    TAVOXLINE_INTERNAL_ERROR = 6     /* out of memory, or a fault of the layer itself */
} tavoxline_status;

/* The layer's version ("1.0.0"); never null. */
const char* tavoxline_version(void);

/* Releases a text the layer returned through a `char**`; null is allowed. */
void tavoxline_free(void* text);

#ifdef __cplusplus
}
#endif

#include "tavoxline_cycle.h"
#include "tavoxline_fingerprint.h"
#include "tavoxline_parameters.h"
#include "tavoxline_results.h"
#include "tavoxline_roles.h"
#include "tavoxline_store.h"
#include "tavoxline_unattended.h"

#endif /* TAVOXLINE_H */
