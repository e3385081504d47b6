/* SPDX-FileCopyrightText: 2026 The TavoxLink developers */
/* SPDX-License-Identifier: LGPL-2.1-or-later */

/*
 * Part of the line layer's C interface: include tavoxline.h, which includes this.
 *
 * The result codes of tavoxlink.h (TPrgResult) with their names and general meanings, for
 * hosts that cannot read a C header: other languages' test executives name a code from here
 * instead of keeping their own list. The codes run from 0 to tavoxline_result_count() - 1
 * without a gap; each function of tavoxlink.h says which of them it gives, with its own texts.
 *
 * All three functions are pure: callable from any thread, with or without a channel list,
 * before or after any other call. The texts they return are static: never free them.
 */
#ifndef TAVOXLINE_RESULTS_H
#define TAVOXLINE_RESULTS_H

#include "tavoxline.h"

#ifdef __cplusplus
extern "C" {
#endif

/* How many result codes there are (48): every code is one of 0 .. count - 1. */
int32_t tavoxline_result_count(void);

/*
 * The name of a result code as tavoxlink.h's enumeration spells it: "resOk" for 1,
 * "MMCprogBusy" for 47. "?" for a value outside 0 .. count - 1. Never null.
 */
const char* tavoxline_result_name(int32_t code);

/*
 * The general meaning of a result code as an English text: "the target has no supply" for 10
 * (PwrDownErr), "never given" for the codes kept for the callers' own use. An empty text for a
 * value outside 0 .. count - 1. Never null. The library's text of a call says more of that one
 * call; this is what the code means wherever it comes from.
 */
const char* tavoxline_result_text(int32_t code);

#ifdef __cplusplus
}
#endif

#endif /* TAVOXLINE_RESULTS_H */
