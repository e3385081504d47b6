/* SPDX-FileCopyrightText: 2026 The TavoxLink developers */
/* SPDX-License-Identifier: LGPL-2.1-or-later */

/*
 * The result codes of TavoxLink (TPrgResult), as one list.
 *
 * TAVOXLINK_RESULTS(X) expands X(code, name, meaning) once per code, in the order of the codes:
 * `code` the value, `name` the enumerator as tavoxlink.h declares it, `meaning` the code's
 * general meaning as a text. Each function of tavoxlink.h lists the codes it gives, with its
 * own texts; the meaning here is what the code says wherever it comes from. "never given"
 * codes exist for the callers' own use. tavoxlink.h builds the enumeration TPrgResult and
 * TPrgResultName from this list; a program can build its own tables the same way, e.g.
 *
 *     #define NAME_AND_MEANING(code, name, meaning) {code, #name, meaning},
 *     static const struct { int code; const char* name; const char* meaning; } table[] = {
 *         TAVOXLINK_RESULTS(NAME_AND_MEANING)};
 *
 * The codes are part of the library's contract: an entry never changes its value or its name.
 */
#ifndef TAVOXLINK_RESULTS_H
#define TAVOXLINK_RESULTS_H

/* clang-format off */
#define TAVOXLINK_RESULTS(X)                                                                   \
    X(0,  resNone,        "no result; ClosePort's answer")                                     \
    X(1,  resOk,          "the operation succeeded, or the cycle started")                     \
    X(2,  progDone,       "GetProgStatus: the programmer finished its cycle")                  \
    X(3,  noProg,         "no programmer on the channel, or a channel number out of range")    \
    X(4,  progFound,      "a programmer is present and ready")                                 \
    X(5,  progBusy,       "the channel is held by another call, or there is no channel list")  \
    X(6,  progDefect,     "the programmer has lost its firmware")                              \
    X(7,  progIdle,       "never given")                                                       \
    X(8,  progComErr,     "the programmer refused the download's time stamp")                  \
    X(9,  progTimeOutErr, "communication failed or timed out")                                 \
    X(10, PwrDownErr,     "the target has no supply")                                          \
    X(11, PwrSupplyErr,   "the target supply is too low")                                      \
    X(12, SignatureErr,   "the target's signature does not match the project")                 \
    X(13, invPassword,    "never given")                                                       \
    X(14, limitExc,       "the project's device limit or device count is used up")             \
    X(15, eraChip,        "GetProgStatus: erasing the chip")                                   \
    X(16, eraFlash,       "never given")                                                       \
    X(17, eraEEp,         "never given")                                                       \
    X(18, eraUsrRow,      "never given")                                                       \
    X(19, ProtectedErr,   "the target is protected")                                           \
    X(20, NotEmptyErr,    "the target is not empty, or erasing failed")                        \
    X(21, prgFlash,       "GetProgStatus: programming Flash")                                  \
    X(22, prgEEp,         "GetProgStatus: programming EEprom")                                 \
    X(23, prgUsrRow,      "GetProgStatus: programming the user row")                           \
    X(24, verifyFlash,    "GetProgStatus: verifying Flash")                                    \
    X(25, verifyEEp,      "GetProgStatus: verifying EEprom")                                   \
    X(26, verifyUsrRow,   "GetProgStatus: verifying the user row")                             \
    X(27, VerifyErr,      "verification found a difference")                                   \
    X(28, dwnLoading,     "never given")                                                       \
    X(29, ParmErr,        "an argument is out of range")                                       \
    X(30, dwnLoadErrF,    "a Flash block transfer failed")                                     \
    X(31, dwnLoadErrE,    "an EEprom block transfer failed")                                   \
    X(32, dwnLoadErrU,    "a user row block transfer failed")                                  \
    X(33, invFile,        "the project file is not valid or its check failed")                 \
    X(34, invFName,       "the file name is not valid, or no file is open")                    \
    X(35, FileExist,      "the file exists on the memory card")                                \
    X(36, FileNotFound,   "the file is not on the memory card")                                \
    X(37, FileErr,        "a card file operation failed, or no usable project file is open")   \
    X(38, FileDwnErr,     "the download did not complete")                                     \
    X(39, MMCok,          "CheckProgrammer: programmer and memory card ready")                 \
    X(40, MMCprotected,   "never given")                                                       \
    X(41, MMCnoMedia,     "status only: no memory card")                                       \
    X(42, MMCmissing,     "CheckProgrammer: no memory card")                                   \
    X(43, MMCinitFailed,  "initialising the memory card failed")                               \
    X(44, MMCresetFailed, "resetting the memory card failed")                                  \
    X(45, MMCcheckFailed, "the memory card check failed")                                      \
    X(46, MMCnoProg,      "the channel's device is not open")                                  \
    X(47, MMCprogBusy,    "never given")
/* clang-format on */

/* The number of codes: they run from 0 to TAVOX_RESULT_COUNT - 1 without a gap. */
#define TAVOX_RESULT_COUNT 48

#endif /* TAVOXLINK_RESULTS_H */
