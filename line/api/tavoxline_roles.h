/* SPDX-FileCopyrightText: 2026 The TavoxLink developers */
/* SPDX-License-Identifier: LGPL-2.1-or-later */

/*
 * Part of the line layer's C interface: include tavoxline.h, which includes this.
 *
 * Engineers and operators. The system-wide configuration file (/etc/tavox/tavox.conf, or the
 * file TAVOX_CONFIG names) may name a Unix group of engineers:
 *
 *     engineers = tavox-eng
 *
 * Without the key every user may run everything. With it, the engineering operations are for
 * members of the group (the real user's primary or supplementary groups); the production
 * operations stay everyone's. A group the system does not know makes nobody an engineer.
 *
 *   engineering: "download", "delete", "erase", "fuses", "lock bits", "block tests",
 *                "overwrite modes", "serial settings", "project settings", "new series",
 *                "series change"
 *   production:  "search", "program", "program all", "unattended", "verify",
 *                "read-only views", "scan field"
 *
 *     int32_t allowed = 0;
 *     char refusal[TAVOXLINE_TEXT_MAX], error[TAVOXLINE_TEXT_MAX];
 *     if (tavoxline_may_run("download", &allowed, refusal, error) == TAVOXLINE_OK && !allowed)
 *         fprintf(stderr, "%s\n", refusal);
 *         "download is an engineering step: only members of tavox-eng may run it"
 *
 * Threads: any thread; each call reads the configuration file and the group database again.
 */
#ifndef TAVOXLINE_ROLES_H
#define TAVOXLINE_ROLES_H

#include <stdint.h>

#include "tavoxline.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * tavoxline_may_run: whether the real user of this process may run `operation` (one of the
 * names above).
 *   operation: required.
 *   allowed: out; required. 1: allowed; 0: refused.
 *   refusal: out, TAVOXLINE_TEXT_MAX bytes, or null: the text to show for a refused operation
 *     (the operation, the group whose members may run it, and that the group does not exist
 *     when it does not); empty when allowed.
 *   error: out, TAVOXLINE_TEXT_MAX bytes, or null.
 * Returns TAVOXLINE_OK; TAVOXLINE_INVALID_ARGUMENT for a null argument or an unknown
 * operation; TAVOXLINE_STORE_REFUSED for a configuration file that cannot be read or holds a
 * mistake (the error names the file and the line); then `allowed` is 0.
 */
tavoxline_status tavoxline_may_run(const char* operation, int32_t* allowed, char* refusal,
                                   char* error);

/*
 * tavoxline_engineers_group: the group the configuration names, written into `group`
 * (TAVOXLINE_TEXT_MAX bytes; required), empty without the key; `exists` (may be null) 1 when
 * the system has that group. Errors as for tavoxline_may_run.
 */
tavoxline_status tavoxline_engineers_group(char* group, int32_t* exists, char* error);

#ifdef __cplusplus
}
#endif

#endif /* TAVOXLINE_ROLES_H */
