/* SPDX-FileCopyrightText: 2026 The TavoxLink developers */
/* SPDX-License-Identifier: MIT */

/*
 * A tour of the TavoxLink interface in plain C: search the bus, list the programmers, then walk
 * channel 0 through set-up, card check and file list, printing every result by name.
 *
 * Build against an installed library:
 *   cc tavox_tour.c $(pkg-config --cflags --libs tavoxlink) -o tavox-tour
 * Run on virtual programmers:
 *   TAVOX_SIM=4 ./tavox-tour
 */
#include <stdio.h>
#include <string.h>

#include <tavoxlink.h>

static char text[TAVOX_TEXT_MAX];

static void show(const char* call, int32_t result) {
    printf("%-18s %-15s \"%s\"\n", call, TPrgResultName(result), text);
}

int main(void) {
    int32_t result = resNone;
    int32_t count = 0;

    printf("Searching for programmers ...\n");
    AbortAll();
    GetProgIDs(&count, text);
    printf("%d programmer(s) with a serial number:\n%s", (int)count, text);

    InitChannel(0, &result, text);
    show("InitChannel(0)", result);
    if (result != progFound) {
        printf("No programmer ready on channel 0.\n");
        return 0;
    }
    CheckProgrammer(0, &result, text);
    show("CheckProgrammer(0)", result);
    GetFileNames(0, &result, text);
    show("GetFileNames(0)", result);
    int32_t volts = 0;
    GetTargVolt(0, &volts, &result, text);
    show("GetTargVolt(0)", result);
    return 0;
}
