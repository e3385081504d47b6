/* SPDX-FileCopyrightText: 2026 The TavoxLink developers */
/* SPDX-License-Identifier: GPL-3.0-or-later */

/* The checks of the line layer's C tests: a failed check is counted and told, the run goes on,
   and main ends with checks_result(). */
#ifndef TAVOX_TESTS_LINE_C_CHECKS_H
#define TAVOX_TESTS_LINE_C_CHECKS_H

#include <stdio.h>

static int failures = 0;

#define CHECK(condition, ...)                                               \
    do {                                                                    \
        if (!(condition)) {                                                 \
            ++failures;                                                     \
            fprintf(stderr, "%s:%d: %s: ", __FILE__, __LINE__, #condition); \
            fprintf(stderr, __VA_ARGS__);                                   \
            fputc('\n', stderr);                                            \
        }                                                                   \
    } while (0)

/* The exit status of the run: 0 when every check held. */
static int checks_result(void) {
    if (failures != 0)
        fprintf(stderr, "%d checks failed\n", failures);
    return failures == 0 ? 0 : 1;
}

#endif
