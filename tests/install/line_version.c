/* SPDX-FileCopyrightText: 2026 The TavoxLink developers */
/* SPDX-License-Identifier: GPL-3.0-or-later */

/* A C host of the line layer at its smallest: prints the layer's version. */
#include <stdio.h>

#include <tavoxline.h>

int main(void) {
    const char* version = tavoxline_version();
    tavoxline_free(NULL);
    printf("tavoxline %s\n", version);
    return 0;
}
