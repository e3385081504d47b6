/* SPDX-FileCopyrightText: 2026 The TavoxLink developers */
/* SPDX-License-Identifier: LGPL-2.1-or-later */

/*
 * Part of the line layer's C interface: include tavoxline.h, which includes this.
 *
 * A release's fingerprint: the identity of a project file on a programmer's card, so that a
 * line can prove that every programmer holds the same release and every record says which one
 * it programmed.
 *
 *     tavoxline_fingerprint fingerprint;
 *     int32_t result = resNone;
 *     char error[TAVOXLINE_TEXT_MAX];
 *     if (tavoxline_release_fingerprint(0, "BOARD.PACK", &fingerprint, &result, error) ==
 *         TAVOXLINE_OK)
 *         printf("%s\n", fingerprint.short_form);        "3f2a9c01b7de"
 *
 * The fingerprint is a SHA-256 over the project's parameters (name, created time, CPU, clock,
 * the sizes it programs, interface, encryption and supply; not the download date) and, for a
 * plain project, its Flash, EEprom and user row data as UpFileBlockF/E/U read them from the
 * card file. An encrypted project's file cannot be read: its fingerprint is its parameters
 * alone, and `encrypted` says so. The bytes hashed are laid out as line/fingerprint/
 * release_fingerprint.h documents, so a fingerprint stays the same from one version to the next.
 *
 * Reading the data costs about one USB packet per byte (a 64 KiB project: 65536 packets), so
 * the layer keeps each fingerprint per channel and card file while the file's parameter text is
 * unchanged (a new file of the same name has another created time, a download another download
 * date): a line pays once per programmer, not per board. A host that downloads a file through
 * tavoxlink.h directly calls tavoxline_fingerprint_forget for it.
 *
 * Threads: the calls of one channel from one thread (as tavoxlink.h asks); several channels at
 * once.
 */
#ifndef TAVOXLINE_FINGERPRINT_H
#define TAVOXLINE_FINGERPRINT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The whole fingerprint's digits, terminator included. */
#define TAVOXLINE_FINGERPRINT_SIZE 65
/* The short form's digits (the first 12), terminator included. */
#define TAVOXLINE_SHORT_FINGERPRINT_SIZE 13

typedef struct tavoxline_fingerprint {
    char whole[TAVOXLINE_FINGERPRINT_SIZE];            /* 64 lower-case hexadecimal digits */
    char short_form[TAVOXLINE_SHORT_FINGERPRINT_SIZE]; /* its first 12 digits, as shown */
    int32_t encrypted; /* nonzero: an encrypted project, fingerprinted by its parameters alone */
} tavoxline_fingerprint;

/*
 * tavoxline_release_fingerprint: the fingerprint of project file `project` (the card name, as
 * GetFileNames lists it) on the channel's programmer, from the layer's cache when the file is
 * unchanged, otherwise read: GetProjParams, then for a plain project the file opened (whatever
 * is open is closed first), its data read with UpFileBlockF/E/U, and the file closed again.
 * `channel` comes from the library's search (AbortAll first).
 *   fingerprint: out; required.
 *   result: out, may be null: resOk, or the code of the library call that failed.
 * Returns:
 *   TAVOXLINE_OK: `fingerprint` holds it.
 *   TAVOXLINE_DEVICE_FAILED: the programmer could not give it (no such file, a read refused
 *     or with a checksum error, a parameter text whose sizes are no sizes or larger than any
 *     part); `result` and `error` say why; `fingerprint` is all zero.
 *   TAVOXLINE_INVALID_ARGUMENT: `project` null or empty, `fingerprint` null, or a channel
 *     outside 0 to 15.
 */
tavoxline_status tavoxline_release_fingerprint(int32_t channel, const char* project,
                                               tavoxline_fingerprint* fingerprint, int32_t* result,
                                               char* error);

/*
 * tavoxline_fingerprint_forget: the file changed on the card (a download, a deletion): its
 * fingerprint on this channel is read again when next asked for. `project` null or empty:
 * every file of the channel. Never fails.
 */
void tavoxline_fingerprint_forget(int32_t channel, const char* project);

/*
 * tavoxline_fingerprint_matches: nonzero when `expected` (12 to 64 hexadecimal digits, any
 * case: the short form, the whole, or a start between) names `fingerprint`; 0 otherwise, also
 * for null arguments or a text that is no fingerprint.
 */
int32_t tavoxline_fingerprint_matches(const tavoxline_fingerprint* fingerprint,
                                      const char* expected);

#ifdef __cplusplus
}
#endif

#endif /* TAVOXLINE_FINGERPRINT_H */
