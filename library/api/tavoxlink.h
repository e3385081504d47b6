/* SPDX-FileCopyrightText: 2026 The TavoxLink developers */
/* SPDX-License-Identifier: LGPL-2.1-or-later */

/*
 * TavoxLink: the programming interface of the Tavox production programmers.
 *
 * Every function is synchronous and returns nothing; each reports its outcome through a result
 * variable (a TPrgResult code) and a zero-terminated text. The library writes the result variable
 * only where the function has something to report; otherwise the caller's value stays.
 *
 * Text buffers: the interface passes no buffer size. Every `text` buffer must hold at least
 * TAVOX_TEXT_MAX bytes; the library never writes more than that (longer texts are cut and still
 * terminated).
 *
 * Call AbortAll() once before anything else: it searches the bus and builds the channel list.
 *
 * Threads. Different channels may be driven from different threads at once. A channel is held
 * by one call at a time: a second call on a channel that is held, from whatever thread, gets
 * progBusy with "Busy" (GetProgStatus holds the channel while it reads the status bytes).
 *
 * AbortAll, from any thread, also from a message pump that runs inside another call:
 *  - Searches run one at a time. An AbortAll from another thread waits until the running search
 *    has ended and then searches anew. An AbortAll from the searching thread's own message pump
 *    ends the interrupted search: its own search replaces it, and the outer AbortAll returns
 *    with that list in place.
 *  - It first retires every channel of the old list: the reader thread is stopped, the device
 *    is closed and released (a write still running on it ends first, within its 2000 ms time
 *    limit), and every wait for an answer ends. A call still running on a retired channel is
 *    never left with freed memory: it goes on at once to the outcome it has when no answer
 *    comes (the device closed), clears its busy flag and returns; the channel is freed when
 *    that call has returned.
 *  - While the search builds the new list, the searching thread's message pump sees the list
 *    as far as it is built; every other thread sees no list ("USB not connected!!", GetProgIDs
 *    lists nothing) until the search has ended.
 *  - Channel numbers are those of the new list. A caller that keeps using a number across an
 *    AbortAll from another thread reaches whichever programmer has that number now.
 *
 * A programmer that was unplugged: once its channel has seen the device go, GetProgStatus reads
 * the status bytes that came before and then answers progTimeOutErr with "communication error"
 * until the next AbortAll. Every other call on that channel returns at once with the outcome it
 * has when no answer comes. A programmer that is still there but silent keeps its last status.
 */
#ifndef TAVOXLINK_H
#define TAVOXLINK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TAVOX_TEXT_MAX 1024
#define TAVOX_MAX_CHANNELS 16
#define TAVOX_ORDINAL_COUNT 45

typedef enum TPrgResult {
    resNone = 0,
    resOk = 1,
    progDone = 2,
    noProg = 3,
    progFound = 4,
    progBusy = 5,
    progDefect = 6,
    progIdle = 7,
    progComErr = 8,
    progTimeOutErr = 9,
    PwrDownErr = 10,
    PwrSupplyErr = 11,
    SignatureErr = 12,
    invPassword = 13,
    limitExc = 14,
    eraChip = 15,
    eraFlash = 16,
    eraEEp = 17,
    eraUsrRow = 18,
    ProtectedErr = 19,
    NotEmptyErr = 20,
    prgFlash = 21,
    prgEEp = 22,
    prgUsrRow = 23,
    verifyFlash = 24,
    verifyEEp = 25,
    verifyUsrRow = 26,
    VerifyErr = 27,
    dwnLoading = 28,
    ParmErr = 29,
    dwnLoadErrF = 30,
    dwnLoadErrE = 31,
    dwnLoadErrU = 32,
    invFile = 33,
    invFName = 34,
    FileExist = 35,
    FileNotFound = 36,
    FileErr = 37,
    FileDwnErr = 38,
    MMCok = 39,
    MMCprotected = 40,
    MMCnoMedia = 41,
    MMCmissing = 42,
    MMCinitFailed = 43,
    MMCresetFailed = 44,
    MMCcheckFailed = 45,
    MMCnoProg = 46,
    MMCprogBusy = 47
} TPrgResult;

#define TAVOX_RESULT_COUNT 48

/* The name of a result code ("resOk"), or "?" for a value outside the enumeration. */
static inline const char* TPrgResultName(int32_t code) {
    static const char* const names[TAVOX_RESULT_COUNT] = {
        "resNone",        "resOk",        "progDone",     "noProg",        "progFound",
        "progBusy",       "progDefect",   "progIdle",     "progComErr",    "progTimeOutErr",
        "PwrDownErr",     "PwrSupplyErr", "SignatureErr", "invPassword",   "limitExc",
        "eraChip",        "eraFlash",     "eraEEp",       "eraUsrRow",     "ProtectedErr",
        "NotEmptyErr",    "prgFlash",     "prgEEp",       "prgUsrRow",     "verifyFlash",
        "verifyEEp",      "verifyUsrRow", "VerifyErr",    "dwnLoading",    "ParmErr",
        "dwnLoadErrF",    "dwnLoadErrE",  "dwnLoadErrU",  "invFile",       "invFName",
        "FileExist",      "FileNotFound", "FileErr",      "FileDwnErr",    "MMCok",
        "MMCprotected",   "MMCnoMedia",   "MMCmissing",   "MMCinitFailed", "MMCresetFailed",
        "MMCcheckFailed", "MMCnoProg",    "MMCprogBusy"};
    return (code >= 0 && code < TAVOX_RESULT_COUNT) ? names[code] : "?";
}

/*
 * Whether a GetProgStatus answer means the cycle still runs: started with no phase byte read yet
 * (resOk), a channel held by another call of the caller's own (progBusy), or an erase, program or
 * verify phase. Every other answer ends the cycle: progDone, an error, a refused start, a
 * programmer gone (progTimeOutErr).
 */
static inline int TavoxLinkCycleRunning(int32_t result) {
    return result == resOk || result == progBusy || (result >= eraChip && result <= eraUsrRow) ||
           (result >= prgFlash && result <= verifyUsrRow);
}

/* Ordinal 1 to 15: block transfers (F Flash, E EEprom, U user row). */
void UpFileBlockU(int32_t channel, uint8_t* data, int32_t address, int32_t count, int32_t* result,
                  char* text);
void UpFileBlockE(int32_t channel, uint8_t* data, int32_t address, int32_t count, int32_t* result,
                  char* text);
void UpFileBlockF(int32_t channel, uint8_t* data, int32_t address, int32_t count, int32_t* result,
                  char* text);
void DownFileBlockU(int32_t channel, const uint8_t* data, int32_t address, int32_t count,
                    int32_t* result, char* text);
void DownFileBlockE(int32_t channel, const uint8_t* data, int32_t address, int32_t count,
                    int32_t* result, char* text);
void DownFileBlockF(int32_t channel, const uint8_t* data, int32_t address, int32_t count,
                    int32_t* result, char* text);
void DownOverBlockU(int32_t channel, const uint8_t* data, int32_t address, int32_t count,
                    int32_t* result, char* text);
void DownOverBlockE(int32_t channel, const uint8_t* data, int32_t address, int32_t count,
                    int32_t* result, char* text);
void DownOverBlockF(int32_t channel, const uint8_t* data, int32_t address, int32_t count,
                    int32_t* result, char* text);
void DownProgBlockU(int32_t channel, const uint8_t* data, int32_t address, int32_t* result,
                    char* text);
void DownProgBlockE(int32_t channel, const uint8_t* data, int32_t address, int32_t count,
                    int32_t* result, char* text);
void DownProgBlockF(int32_t channel, const uint8_t* data, int32_t address, int32_t* result,
                    char* text);
void ReadBackChipU(int32_t channel, uint8_t* data, int32_t address, int32_t* result, char* text);
void ReadBackChipE(int32_t channel, uint8_t* data, int32_t address, int32_t count, int32_t* result,
                   char* text);
void ReadBackChipF(int32_t channel, uint8_t* data, int32_t address, int32_t* result, char* text);

/* Ordinal 16 to 31: cycles, erase, fuses, voltage. */
void GetProgStatus(int32_t channel, int32_t* result, char* text);
void VerifyEEpromOnly(int32_t channel, int32_t* result, char* text);
void VerifyFlashOnly(int32_t channel, int32_t* result, char* text);
void ProgLockBits(int32_t channel, int32_t* result, char* text);
void GetFuses(int32_t channel, uint32_t selector, int32_t* value, int32_t* result, char* text);
void ProgUsrRow(int32_t channel, int32_t* result, char* text);
void ProgFuses(int32_t channel, int32_t* result, char* text);
void ProgEEprom(int32_t channel, int32_t* result, char* text);
void ProgFlash(int32_t channel, int32_t* result, char* text);
void EraseDeviceUsr(int32_t channel, int32_t* result, char* text);
void EraseDeviceX(int32_t channel, int32_t* result, char* text);
void EraseDevice(int32_t channel, int32_t* result, char* text);
void VerifyDevice(int32_t channel, int32_t* result, char* text);
void ProgDevice(int32_t channel, int32_t* result, char* text);
void CheckDevice(int32_t channel, int32_t* result, char* text);
void GetTargVolt(int32_t channel, int32_t* voltage, int32_t* result, char* text);

/* Ordinal 32 to 43: card files and channel set-up. */
void CloseAfile(int32_t channel, int32_t* result, char* text);
void GetFileState(int32_t channel, int32_t* result, char* text);
void GetProjParams(int32_t channel, const char* fileName, int32_t* result, char* text);
void OpenAfile(int32_t channel, const char* fileName, int32_t* result, char* text);
void CheckAfile(int32_t channel, const char* fileName, int32_t* result, char* text);
void CheckProgrammer(int32_t channel, int32_t* result, char* text);
void GetFileNames(int32_t channel, int32_t* result, char* text);
void DeleteAfile(int32_t channel, const char* fileName, int32_t* result, char* text);
void DownloadFile(int32_t channel, const char* fileName, int32_t* result, char* text);
void ReleaseTarget(int32_t channel, int32_t* result, char* text);
void ClosePort(int32_t channel, int32_t* result, char* text);
void InitChannel(int32_t channel, int32_t* result, char* text);

/* Ordinal 44 and 45: the channel list. */
void GetProgIDs(int32_t* count, char* text);
void AbortAll(void);

/*
 * Binding by ordinal: TavoxLinkOrdinals[k] is the address of the function with ordinal k
 * (1 to 45); entry 0 is null.
 */
extern const void* const TavoxLinkOrdinals[TAVOX_ORDINAL_COUNT + 1];

/*
 * A window program registers its message pump here. The library calls it where the caller's
 * pending window messages may run: once per device index during the search and between the
 * blocks of a download. Null (the default) means no pump. The pump may call any function of
 * the library, AbortAll included (see above).
 */
typedef void (*TavoxMessagePump)(void);
void TavoxLinkSetMessagePump(TavoxMessagePump pump);

/*
 * A host learns here that a programmer was plugged in (TAVOX_DEVICE_ARRIVAL) or removed
 * (TAVOX_DEVICE_REMOVAL). The list of channels does not change: a new AbortAll takes the
 * programmers in; a removed programmer's channel answers GetProgStatus as described above
 * (progTimeOutErr, "communication error") once the library has seen its device go.
 *
 * The handler runs on a thread of the library's own, never on a host's thread and never inside
 * another call of the library: one call at a time, in the order of the events. It should return
 * soon (a window program passes the news on to its window's thread). It may call any function
 * of the library except AbortAll. Events are reported while a channel list exists (after the
 * first AbortAll) and a handler is set; none are kept for a handler set later.
 *
 * Null removes the handler. Once TavoxLinkSetDeviceChangeHandler returns, the previous handler
 * is not running and is not called again (unless the handler itself made the call), so its
 * context may then be freed.
 */
#define TAVOX_DEVICE_ARRIVAL 1
#define TAVOX_DEVICE_REMOVAL 2
typedef void (*TavoxDeviceChangeHandler)(int32_t change, void* context);
void TavoxLinkSetDeviceChangeHandler(TavoxDeviceChangeHandler handler, void* context);

#ifdef __cplusplus
}
#endif

#endif /* TAVOXLINK_H */
