/* SPDX-FileCopyrightText: 2026 The TavoxLink developers */
/* SPDX-License-Identifier: GPL-3.0-or-later */

/*
 * tavoxline_fingerprint.h from C, on two virtual programmers with the demo projects (TAVOX_SIM=2,
 * real time): one release on two cards is one fingerprint, an encrypted project says so, a
 * missing file and every wrong call give the status the header promises, and the records of a
 * board programmed through tavoxline_program_board carry the fingerprint.
 */
#define _POSIX_C_SOURCE 200809L

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tavoxline.h"
#include "tavoxlink.h"

#include "c_checks.h"

/* The tests share this one buffer. A successful call is expected to leave it empty, so its text
   belongs to the last call that was given it. Calls that pass NULL in its place show that the text
   is optional. */
static char error[TAVOXLINE_TEXT_MAX];

/* The length is compared first, so the loop cannot run past the end of the text. Capital digits
   fail: fingerprints are expected in lower case. */
static int is_hex(const char* text, size_t length) {
    if (strlen(text) != length)
        return 0;
    for (size_t i = 0; i < length; ++i) {
        if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f')))
            return 0;
    }
    return 1;
}

static void one_release_is_one_fingerprint(void) {
    tavoxline_fingerprint first, second, secure;
    /* Starts at -1, which is no result code, so the check for resOk below also proves that the
       call wrote it. */
    int32_t result = -1;
    CHECK(tavoxline_release_fingerprint(0, "Demo328P.PACK", &first, &result, error) == TAVOXLINE_OK,
          "channel 0: %s", error);
    CHECK(result == resOk && error[0] == '\0', "result %d, error %s", result, error);
    CHECK(tavoxline_release_fingerprint(1, "Demo328P.PACK", &second, NULL, error) == TAVOXLINE_OK,
          "channel 1: %s", error);
    /* The short form has to be the first 12 digits of the whole, so that either can be used to
       name the same release. */
    CHECK(is_hex(first.whole, 64) && is_hex(first.short_form, 12) &&
              strncmp(first.whole, first.short_form, 12) == 0 && first.encrypted == 0,
          "%s %s %d", first.whole, first.short_form, first.encrypted);
    CHECK(strcmp(first.whole, second.whole) == 0, "%s != %s", first.whole, second.whole);
    CHECK(tavoxline_fingerprint_matches(&first, first.short_form) == 1, "the short form");
    CHECK(tavoxline_fingerprint_matches(&first, first.whole) == 1, "the whole");
    CHECK(tavoxline_fingerprint_matches(&first, "0123") == 0, "too short");
    CHECK(tavoxline_fingerprint_matches(&first, NULL) == 0 &&
              tavoxline_fingerprint_matches(NULL, first.whole) == 0,
          "null arguments");

    CHECK(tavoxline_release_fingerprint(0, "DemoSecu.ENU", &secure, NULL, error) == TAVOXLINE_OK,
          "encrypted: %s", error);
    CHECK(secure.encrypted == 1 && strcmp(secure.whole, first.whole) != 0, "encrypted: %s %d",
          secure.whole, secure.encrypted);

    /* Forgotten, it is read again, and comes out the same. */
    tavoxline_fingerprint_forget(0, "Demo328P.PACK");
    /* NULL stands in place of a project name here. The reading below is of channel 0, so this call
       only has to return. */
    tavoxline_fingerprint_forget(1, NULL);
    CHECK(tavoxline_release_fingerprint(0, "Demo328P.PACK", &second, NULL, error) == TAVOXLINE_OK &&
              strcmp(first.whole, second.whole) == 0,
          "read again: %s", error);
}

static void wrong_calls_and_missing_files(void) {
    tavoxline_fingerprint f;
    int32_t result = -1;
    CHECK(tavoxline_release_fingerprint(0, "Missing.PACK", &f, &result, error) ==
              TAVOXLINE_DEVICE_FAILED,
          "missing file");
    /* The status says only that the device failed; the reason is in the result code and the text.
       The struct was never initialised, so an empty whole shows that a failed call clears it and
       leaves no stale fingerprint behind. */
    CHECK(result == FileNotFound && error[0] != '\0' && f.whole[0] == '\0', "%d %s", result, error);
    CHECK(tavoxline_release_fingerprint(0, NULL, &f, NULL, error) == TAVOXLINE_INVALID_ARGUMENT,
          "no project");
    CHECK(tavoxline_release_fingerprint(0, "", &f, NULL, error) == TAVOXLINE_INVALID_ARGUMENT,
          "empty project");
    CHECK(tavoxline_release_fingerprint(0, "Demo328P.PACK", NULL, NULL, error) ==
              TAVOXLINE_INVALID_ARGUMENT,
          "nothing to fill");
    /* A channel out of range is an invalid argument, not a device failure, and is reported without
       an error buffer too. */
    CHECK(tavoxline_release_fingerprint(16, "Demo328P.PACK", &f, NULL, NULL) ==
              TAVOXLINE_INVALID_ARGUMENT,
          "channel 16");
    CHECK(tavoxline_release_fingerprint(-1, "Demo328P.PACK", &f, NULL, NULL) ==
              TAVOXLINE_INVALID_ARGUMENT,
          "channel -1");
}

static void a_board_record_carries_it(void) {
    tavoxline_fingerprint f;
    CHECK(tavoxline_release_fingerprint(1, "Demo328P.PACK", &f, NULL, error) == TAVOXLINE_OK, "%s",
          error);
    /* Zeroed first, so that the options not set below are zero or NULL and not stray stack bytes. */
    tavoxline_board_options options;
    memset(&options, 0, sizeof options);
    options.project = "Demo328P.PACK";
    options.poll_ms = 5;
    options.timeout_ms = 60000;
    char* records = NULL;
    int32_t result = 0;
    CHECK(tavoxline_program_board(NULL, 1, &options, &result, &records, error) == TAVOXLINE_OK,
          "board: %d %s", result, error);
    /* The text needs 81 bytes: 15 for the key and opening quote, 64 digits, the closing quote and
       the terminator. */
    char expected[100];
    snprintf(expected, sizeof expected, "\"fingerprint\":\"%s\"", f.whole);
    CHECK(records != NULL && strstr(records, expected) != NULL, "records: %s",
          records != NULL ? records : "(none)");
    /* The records text belongs to the caller, who gives it back through the library's own
       function. */
    tavoxline_free(records);
}

int main(void) {
    /* Set before any call into the library, so that none runs without the virtual programmers.
       setenv is POSIX and not ISO C, hence the feature macro ahead of the first include. */
    setenv("TAVOX_SIM", "2", 1);
    AbortAll();
    one_release_is_one_fingerprint();
    wrong_calls_and_missing_files();
    a_board_record_carries_it();
    return checks_result();
}
