/* SPDX-FileCopyrightText: 2026 The TavoxLink developers */
/* SPDX-License-Identifier: LGPL-2.1-or-later */

/* Part of the line layer's C interface: include tavoxline.h, which includes this. */
#ifndef TAVOXLINE_STORE_H
#define TAVOXLINE_STORE_H

#include "tavoxline.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A store opened with tavoxline_store_open; see store_handle.h inside the layer. */
typedef struct tavoxline_store tavoxline_store;

#ifdef __cplusplus
}
#endif

#endif /* TAVOXLINE_STORE_H */
