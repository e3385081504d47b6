/* SPDX-FileCopyrightText: 2026 The TavoxLink developers */
/* SPDX-License-Identifier: LGPL-2.1-or-later */

/*
 * The 45 functions of TavoxLink with their export ordinals, as one list.
 *
 * TAVOXLINK_FUNCTIONS(X) expands X(ordinal, name) once per function, in ordinal order. The
 * library builds its ordinal table and its export list from it; a program that binds by ordinal
 * can build its own table the same way, e.g. with decltype(&name) as each entry's type in C++.
 * The prototypes themselves are in tavoxlink.h, which includes this file.
 *
 * The ordinals are part of the library's contract: an entry never changes its number.
 */
#ifndef TAVOXLINK_FUNCTIONS_H
#define TAVOXLINK_FUNCTIONS_H

/* clang-format off */
#define TAVOXLINK_FUNCTIONS(X) \
    X(1, UpFileBlockU)         \
    X(2, UpFileBlockE)         \
    X(3, UpFileBlockF)         \
    X(4, DownFileBlockU)       \
    X(5, DownFileBlockE)       \
    X(6, DownFileBlockF)       \
    X(7, DownOverBlockU)       \
    X(8, DownOverBlockE)       \
    X(9, DownOverBlockF)       \
    X(10, DownProgBlockU)      \
    X(11, DownProgBlockE)      \
    X(12, DownProgBlockF)      \
    X(13, ReadBackChipU)       \
    X(14, ReadBackChipE)       \
    X(15, ReadBackChipF)       \
    X(16, GetProgStatus)       \
    X(17, VerifyEEpromOnly)    \
    X(18, VerifyFlashOnly)     \
    X(19, ProgLockBits)        \
    X(20, GetFuses)            \
    X(21, ProgUsrRow)          \
    X(22, ProgFuses)           \
    X(23, ProgEEprom)          \
    X(24, ProgFlash)           \
    X(25, EraseDeviceUsr)      \
    X(26, EraseDeviceX)        \
    X(27, EraseDevice)         \
    X(28, VerifyDevice)        \
    X(29, ProgDevice)          \
    X(30, CheckDevice)         \
    X(31, GetTargVolt)         \
    X(32, CloseAfile)          \
    X(33, GetFileState)        \
    X(34, GetProjParams)       \
    X(35, OpenAfile)           \
    X(36, CheckAfile)          \
    X(37, CheckProgrammer)     \
    X(38, GetFileNames)        \
    X(39, DeleteAfile)         \
    X(40, DownloadFile)        \
    X(41, ReleaseTarget)       \
    X(42, ClosePort)           \
    X(43, InitChannel)         \
    X(44, GetProgIDs)          \
    X(45, AbortAll)
/* clang-format on */

/* The number of functions; TavoxLinkOrdinals has one entry more (entry 0 is null). */
#define TAVOX_ORDINAL_COUNT 45

/* Each function's ordinal by name: TAVOX_ORD_GetProgStatus is 16. */
#define TAVOXLINK_ORDINAL_ENUMERATOR(ordinal, name) TAVOX_ORD_##name = ordinal,
typedef enum TavoxLinkOrdinal {
    TAVOXLINK_FUNCTIONS(TAVOXLINK_ORDINAL_ENUMERATOR)
} TavoxLinkOrdinal;
#undef TAVOXLINK_ORDINAL_ENUMERATOR

#endif /* TAVOXLINK_FUNCTIONS_H */
