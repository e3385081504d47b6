/* SPDX-FileCopyrightText: 2026 The TavoxLink developers */
/* SPDX-License-Identifier: LGPL-2.1-or-later */

/* Part of the line layer's C interface: include tavoxline.h, which includes this. */
#ifndef TAVOXLINE_UNATTENDED_H
#define TAVOXLINE_UNATTENDED_H

#include "tavoxline.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif /* TAVOXLINE_UNATTENDED_H */
