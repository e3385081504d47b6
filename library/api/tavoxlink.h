/* SPDX-FileCopyrightText: 2026 The TavoxLink developers */
/* SPDX-License-Identifier: LGPL-2.1-or-later */

/*
 * TavoxLink: the programming interface of the Tavox production programmers.
 *
 * A Tavox programmer is a USB unit that programs AVR and XMega chips on its own from a project
 * file kept on its memory card. This library finds up to TAVOX_MAX_CHANNELS programmers, gives
 * each a channel number from 0, and turns each call into a command exchange with one of them.
 *
 * A first session, in C:
 *
 *     char text[TAVOX_TEXT_MAX];
 *     int32_t result = resNone, count = 0;
 *     AbortAll();                        search the bus: channels 0 .. count - 1
 *     GetProgIDs(&count, text);          one serial number per line
 *     InitChannel(0, &result, text);     progFound: a programmer answers on channel 0
 *     CheckProgrammer(0, &result, text); MMCok: its memory card is ready
 *     GetFileNames(0, &result, text);    the project files on the card, one per line
 *     OpenAfile(0, "BOARD.PACK", &result, text);
 *     ProgDevice(0, &result, text);      resOk: the programmer started programming
 *     do {                               then follow the cycle, e.g. every 100 ms
 *         wait 100 ms (the caller's own timer or sleep; no wait when the
 *                      last call showed a new phase)
 *         GetProgStatus(0, &result, text);
 *     } while (TavoxLinkCycleRunning(result));
 *     progDone: the chip is programmed; anything else names the error
 *     ReleaseTarget(0, &result, text);
 *
 * Calling convention (every function):
 *  - Every function is synchronous and returns nothing: it returns when its exchange with the
 *    programmer is over, each wait for an answer bounded (2000 ms unless a function says
 *    otherwise), and reports its outcome through `result`, a TPrgResult code, and `text`, a
 *    short English text. The pairs of code and text are listed with each function.
 *  - The channel comes first, then the function's own arguments, then `result` and `text`.
 *  - The library writes `result` only on the paths that a function names. On a few paths
 *    (marked "result unchanged") the caller's value stays, so set it (e.g. to resNone) before
 *    each call.
 *  - `text`: the interface passes no buffer size. Every `text` buffer must hold at least
 *    TAVOX_TEXT_MAX bytes; the library writes a zero-terminated text of 8-bit characters on
 *    every path (an empty text where a function has none), never more than TAVOX_TEXT_MAX bytes
 *    (longer texts are cut and still terminated). Lists are lines ended by CR LF.
 *  - Null pointers for `result`, `text` and the out values are allowed: what would go there is
 *    dropped. A null `data` is refused as a parameter error.
 *  - No exception or signal leaves the library. Should it run out of memory, a call answers
 *    progTimeOutErr with "internal error".
 *
 * The channel guard. Every function with a `channel` except ClosePort first checks:
 *  - no channel list yet (no AbortAll has run): progBusy, "USB not connected!!";
 *  - `channel` outside 0 .. channel count - 1: noProg, "illegal port number";
 *  - another call holds the channel: progBusy, "Busy".
 * Then its own argument checks (a failed one gives ParmErr, "parameter error", and sends
 * nothing), then the exchange. While the exchange runs, the channel is held ("Busy" to others).
 *
 * The channel's status. Each channel keeps a status code and text, which GetProgStatus
 * reports. A channel found by AbortAll starts with progFound; CheckProgrammer, the cycle starts,
 * the status poll and several other calls update it (each function says how). A function that
 * lists noProg "Tavo not found" ("needs a programmer") gives it, without sending anything,
 * while the status code is resNone or noProg: after CheckProgrammer or InitChannel found no
 * open device, or after such a refusal. The channel takes those functions again after a
 * successful CheckProgrammer or a new AbortAll.
 *
 * Memory areas. The block functions come in threes: F is the target's Flash, E its EEprom, U
 * its user row (XMega parts). Addresses are byte addresses within that area.
 *
 * Threads. Different channels may be driven from different threads at once. Calls of one
 * channel belong on one thread: a second call on a channel that is held, from whatever thread,
 * gets progBusy with "Busy" (GetProgStatus holds the channel while it reads the status bytes).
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
 *
 * Virtual programmers: with the environment variable TAVOX_SIM set to a number N (0 to 16), or
 * to the path of a bench file, AbortAll finds virtual programmers instead of USB devices; see
 * the package documentation.
 */
#ifndef TAVOXLINK_H
#define TAVOXLINK_H

#include <stdint.h>

#include "tavoxlink_functions.h"
#include "tavoxlink_results.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The size every `text` buffer must have; no text written is longer, its zero included. */
#define TAVOX_TEXT_MAX 1024
/* The most channels a search finds. */
#define TAVOX_MAX_CHANNELS 16

/*
 * The result codes, TPrgResult: resNone = 0, resOk = 1, progDone = 2, noProg = 3 ... up to
 * MMCprogBusy = 47. tavoxlink_results.h lists every code with its value, its name and its
 * general meaning, one line each; the enumeration is made from that list. Each function below
 * lists the codes it gives, with their texts. "Never given" codes exist for the callers' own use.
 */
#define TAVOXLINK_RESULT_ENUMERATOR(code, name, meaning) name = code,
typedef enum TPrgResult { TAVOXLINK_RESULTS(TAVOXLINK_RESULT_ENUMERATOR) } TPrgResult;
#undef TAVOXLINK_RESULT_ENUMERATOR

/*
 * The name of a result code as the enumeration spells it ("resOk" for 1), or "?" for a value
 * outside 0 .. TAVOX_RESULT_COUNT - 1. Pure; callable from any thread, also without a channel
 * list. The text is static: do not free it.
 */
static inline const char* TPrgResultName(int32_t code) {
    switch (code) {
#define TAVOXLINK_RESULT_NAME_CASE(value, name, meaning) \
    case value:                                          \
        return #name;
        TAVOXLINK_RESULTS(TAVOXLINK_RESULT_NAME_CASE)
#undef TAVOXLINK_RESULT_NAME_CASE
        default:
            return "?";
    }
}

/*
 * Whether a GetProgStatus answer means the cycle still runs: started with no phase byte read yet
 * (resOk), or an erase, program or verify phase. Every other answer ends the cycle: progDone, an
 * error, a refused start, a programmer gone (progTimeOutErr). progBusy is not a phase: "Busy"
 * (another call of the caller's own holds the channel) says nothing of the cycle, and "USB not
 * connected!!" (no channel list) means it can no longer be followed; a caller that can meet the
 * first asks again. Returns 1 or 0. Pure; callable from any thread.
 */
static inline int TavoxLinkCycleRunning(int32_t result) {
    return result == resOk || (result >= eraChip && result <= eraUsrRow) ||
           (result >= prgFlash && result <= verifyUsrRow);
}

/*
 * Ordinal 1 to 15: block transfers (F Flash, E EEprom, U user row).
 *
 * Single blocks of memory data between the caller's buffer and either the open project file on
 * the programmer's card (UpFileBlock, DownFileBlock, DownOverBlock) or the target chip itself
 * (DownProgBlock, ReadBackChip). All need a project file open on the programmer (OpenAfile):
 * without one they give FileErr with "File error". All need a programmer (see the channel's
 * status above). `data` must not be null (ParmErr, "parameter error"). The caller owns `data`;
 * the library uses it only during the call. Bytes travel one per USB packet, so a block of n
 * bytes takes about n packet times. Threads: as every channel function.
 */

/*
 * UpFileBlockU, UpFileBlockE, UpFileBlockF: read `count` bytes of the open project file's user
 * row, EEprom or Flash data, from byte `address` on, into `data` (room for `count` bytes).
 *   count: 1 to 65535; anything else gives ParmErr, "parameter error", with nothing sent.
 * Results:
 *   resOk "ok": `data` holds the block.
 *   noProg "Tavo not found": no programmer; the channel's status becomes noProg.
 *   FileErr "File error": no usable project file is open, or the programmer refused the read.
 *   dwnLoadErrU/E/F "communication error": the programmer did not take the request.
 *   dwnLoadErrU/E/F "checksum error": the block's checksum did not match or did not come;
 *     `data` then holds what came (0x15 for each byte that did not).
 * A programmer that falls silent costs one reply time-out (2000 ms), not one per byte.
 */
void UpFileBlockU(int32_t channel, uint8_t* data, int32_t address, int32_t count, int32_t* result,
                  char* text);
void UpFileBlockE(int32_t channel, uint8_t* data, int32_t address, int32_t count, int32_t* result,
                  char* text);
void UpFileBlockF(int32_t channel, uint8_t* data, int32_t address, int32_t count, int32_t* result,
                  char* text);
/*
 * DownFileBlockU, DownFileBlockE, DownFileBlockF: write `count` bytes from `data` into the open
 * project file's user row, EEprom or Flash data, from byte `address` on. This changes the
 * project file on the card for every later cycle.
 *   count: 1 to 65535; anything else gives ParmErr, "parameter error", with nothing sent.
 * Results:
 *   resOk "ok": the programmer stored the block.
 *   noProg "Tavo not found": no programmer; the channel's status becomes noProg.
 *   FileErr "File error": no usable project file is open.
 *   dwnLoadErrU/E/F "file is encrypted": the open project is encrypted and cannot be changed.
 *   dwnLoadErrU/E/F "communication error": the programmer did not take the address and count.
 *   dwnLoadErrU/E/F "checksum error": the programmer did not confirm the block.
 */
void DownFileBlockU(int32_t channel, const uint8_t* data, int32_t address, int32_t count,
                    int32_t* result, char* text);
void DownFileBlockE(int32_t channel, const uint8_t* data, int32_t address, int32_t count,
                    int32_t* result, char* text);
void DownFileBlockF(int32_t channel, const uint8_t* data, int32_t address, int32_t count,
                    int32_t* result, char* text);
/*
 * DownOverBlockU, DownOverBlockE, DownOverBlockF: an overwrite block. Hands the programmer
 * `count` bytes from `data` that the next programming cycle of this channel writes over the
 * project's user row, EEprom or Flash data at byte `address` (a serial number, a calibration
 * value). Send it before ProgDevice; the project file itself is not changed.
 *   count: 1 to 32, and the block within one 256-byte page: address / 256 must equal
 *     (address + count - 1) / 256 (address 224 with count 32 is fine, 250 with 10 is not).
 *     Otherwise ParmErr, "parameter error", with nothing sent.
 * Results:
 *   resOk "ok": the programmer took the block.
 *   noProg "Tavo not found": no programmer (the channel's status stays).
 *   FileErr "File error": no usable project file is open.
 *   progTimeOutErr "communication error": the programmer refused the area, the address, or
 *     the block.
 */
void DownOverBlockU(int32_t channel, const uint8_t* data, int32_t address, int32_t count,
                    int32_t* result, char* text);
void DownOverBlockE(int32_t channel, const uint8_t* data, int32_t address, int32_t count,
                    int32_t* result, char* text);
void DownOverBlockF(int32_t channel, const uint8_t* data, int32_t address, int32_t count,
                    int32_t* result, char* text);
/*
 * DownProgBlockU, DownProgBlockE, DownProgBlockF: program a block from `data` into the target
 * chip's user row, EEprom or Flash at byte `address`; the programmer verifies it. The block is
 * 256 bytes for U and F (`data` must hold 256), `count` bytes for E. The programmer takes the
 * target's settings (interface, signature) from the open project file.
 *   count (E only): 1 to 256; otherwise ParmErr, "parameter error", with nothing sent.
 * Results:
 *   resOk "ok": written and verified.
 *   noProg "Tavo not found": no programmer; the channel's status becomes noProg.
 *   FileErr "File error": no usable project file is open.
 *   PwrDownErr "device power down", SignatureErr "wrong device ID", ProtectedErr "device
 *     protected": the target refused before any data moved.
 *   dwnLoadErrF "communication error": the programmer reported a communication fault with the
 *     target before any data moved (dwnLoadErrF for every area).
 *   dwnLoadErrU/E/F "communication error": the programmer did not take the address, the block,
 *     or gave no final answer.
 *   PwrSupplyErr "low voltage", SignatureErr "wrong device", ProtectedErr "device protected",
 *     VerifyErr "verify error": the final answer about the target.
 */
void DownProgBlockU(int32_t channel, const uint8_t* data, int32_t address, int32_t* result,
                    char* text);
void DownProgBlockE(int32_t channel, const uint8_t* data, int32_t address, int32_t count,
                    int32_t* result, char* text);
void DownProgBlockF(int32_t channel, const uint8_t* data, int32_t address, int32_t* result,
                    char* text);
/*
 * ReadBackChipU, ReadBackChipE, ReadBackChipF: read a block of the target chip's user row,
 * EEprom or Flash from byte `address` on into `data`: 256 bytes for U and F (`data` must hold
 * 256), `count` bytes for E. A programmer refuses it for an encrypted project.
 *   count (E only): 1 to 256; otherwise ParmErr, "parameter error", with nothing sent.
 * Results (the channel's status becomes resOk, FileErr or dwnLoadErrF with the outcome):
 *   resOk "resOK": `data` holds the block and its checksum matched.
 *   noProg "Tavo not found": no programmer; the channel's status becomes noProg.
 *   FileErr "File error": no usable project file is open.
 *   FileErr "file encrypted": the open project is encrypted; nothing is read.
 *   PwrDownErr "device power down", SignatureErr "wrong device ID", ProtectedErr "device
 *     protected", dwnLoadErrF "communication error": the target could not be read.
 *   dwnLoadErrF "checksum error" (for every area): the block came incomplete or damaged; `data`
 *     is not to be trusted.
 */
void ReadBackChipU(int32_t channel, uint8_t* data, int32_t address, int32_t* result, char* text);
void ReadBackChipE(int32_t channel, uint8_t* data, int32_t address, int32_t count, int32_t* result,
                   char* text);
void ReadBackChipF(int32_t channel, uint8_t* data, int32_t address, int32_t* result, char* text);

/*
 * Ordinal 16 to 31: cycles, erase, fuses, voltage.
 *
 * The programmer programs and verifies the target from its open project file (OpenAfile) on its
 * own. A cycle start (ProgDevice, ProgFlash, ProgEEprom, ProgUsrRow, ProgFuses, ProgLockBits,
 * VerifyDevice, VerifyFlashOnly, VerifyEEpromOnly) returns as soon as the programmer has
 * accepted the start; the caller then follows the cycle with GetProgStatus until
 * TavoxLinkCycleRunning says it has ended. The erase functions and CheckDevice wait for their
 * end instead. Threads: as every channel function; poll from the thread that drives the
 * channel.
 */

/*
 * GetProgStatus: the channel's status, after one read of the programmer's status bytes: the
 * call takes the next status byte (waiting at most 50 ms when none has come), passes over
 * repeats of the byte it took last while more are queued, and takes the first byte that differs
 * (after a verify error it also drops up to 20 bytes still queued). So each call reports at most
 * one change of phase, and bytes queued behind it wait for the next calls. Call it every 100 to
 * 150 ms while a cycle runs, and again at once after a call that showed a new phase (a fast chip
 * goes through several phases, or to its end, within one period); pass the result to
 * TavoxLinkCycleRunning.
 * Results, as the last status byte read gives them (each code with its text):
 *   resOk: the cycle started, no phase reported yet (text of the last status).
 *   eraChip "erase Chip"; prgFlash "prog Flash", prgEEp "prog EEprom", prgUsrRow "prog UsrRow"
 *     in a programming cycle; verifyFlash "verify Flash", verifyEEp "verify EEprom",
 *     verifyUsrRow "verify UsrRow" in a verify cycle (and after ProgFuses and ProgLockBits).
 *   progDone "operation successful": the cycle ended well.
 *   PwrDownErr "Device Power down", SignatureErr "Wrong signature", ProtectedErr "Device
 *     protected", NotEmptyErr "Device not empty", VerifyErr "Verify error", limitExc "Device
 *     count exceeded" or "Device limit exceeded": the cycle ended with this error.
 *   progTimeOutErr "progTimeOutError": the programmer reported a time-out with the target.
 *   progTimeOutErr "communication error": the programmer is gone (unplugged).
 *   A refused start, or any other call, leaves its own code (and the last status text) until a
 *   status byte changes it; a new channel reports progFound with an empty text.
 * The guard's answers are the usual ones; "Busy" (progBusy) means another call holds the
 * channel, and TavoxLinkCycleRunning counts it as running.
 */
void GetProgStatus(int32_t channel, int32_t* result, char* text);
/*
 * The cycle starts: VerifyEEpromOnly, VerifyFlashOnly, ProgLockBits here, ProgUsrRow,
 * ProgFuses, ProgEEprom, ProgFlash, VerifyDevice and ProgDevice below. Each starts one cycle of
 * the programmer from the open project file and waits up to 3000 ms for the start answer.
 *   VerifyDevice: verify the whole target; VerifyFlashOnly, VerifyEEpromOnly: one area.
 *   ProgDevice: program the whole target as the project says (erase, Flash, EEprom, user row,
 *     fuses, lock bits), with any overwrite blocks sent before (DownOverBlock).
 *   ProgFlash, ProgEEprom, ProgUsrRow, ProgFuses, ProgLockBits: program that part only.
 * Results:
 *   resOk, with "programming" (ProgDevice), "prog Flash", "prog EEprom", "prog UsrRow",
 *     "fuses programmed", "locks programmed" or "verifying" (the verify starts): the cycle
 *     started; the channel's status becomes resOk. Follow it with GetProgStatus.
 *   noProg "Tavo not found": no programmer.
 *   FileErr "File Error": no usable project file is open, or no start answer came.
 *   PwrDownErr "device power down", SignatureErr "wrong device ID", ProtectedErr "device
 *     protected", progTimeOutErr "communication error": the target refused the start.
 *   NotEmptyErr "device not empty": the target is not empty (ProgFlash and the verify starts;
 *     the other programming starts go ahead on a target that is not empty).
 *   An answer the library does not know: result unchanged and an empty text (ProgDevice takes
 *     it as started).
 * A refused start leaves its code as the channel's status, which GetProgStatus then reports.
 */
void VerifyEEpromOnly(int32_t channel, int32_t* result, char* text);
void VerifyFlashOnly(int32_t channel, int32_t* result, char* text);
void ProgLockBits(int32_t channel, int32_t* result, char* text);
/*
 * GetFuses: read one fuse, lock or calibration byte of the target into `value`.
 *   selector: only its low byte is sent, unchanged: 'L' the lock bits; 'F', 'H', 'E', 'I', 'J',
 *     'K' fuse bytes 0 to 5; '0' to '3' calibration bytes 0 to 3.
 *   value: 0 to 255, the byte read; 255 on every failure past the channel guard (which
 *     leaves it as it was).
 * Results:
 *   resOk, text the byte as two upper-case hexadecimal digits ("0F").
 *   noProg "Tavo not found": no programmer.
 *   PwrDownErr "device power down", SignatureErr "wrong device ID", ProtectedErr "device
 *     protected": the target could not be read.
 *   FileNotFound "File error": the programmer refused the request (no usable project file).
 *   progTimeOutErr "communication error": no or no usable answer.
 */
void GetFuses(int32_t channel, uint32_t selector, int32_t* value, int32_t* result, char* text);
/* Cycle starts (see VerifyEEpromOnly above): user row, fuses, EEprom, Flash. */
void ProgUsrRow(int32_t channel, int32_t* result, char* text);
void ProgFuses(int32_t channel, int32_t* result, char* text);
void ProgEEprom(int32_t channel, int32_t* result, char* text);
void ProgFlash(int32_t channel, int32_t* result, char* text);
/*
 * EraseDeviceUsr, EraseDeviceX, EraseDevice: erase the target chip as the open project says and
 * wait for the end (each answer up to 2000 ms). They differ only in the command the programmer
 * gets: EraseDevice the chip erase, EraseDeviceX the XMega variant, EraseDeviceUsr the variant
 * that erases the user row too.
 * Results (past the programmer check the channel's status becomes resOk):
 *   resOk "chip erased": the chip is blank.
 *   noProg "Tavo not found": no programmer.
 *   invFile "file error": the programmer refused (no usable project file).
 *   PwrDownErr "power down": the target has no supply.
 *   NotEmptyErr "erased failed": the chip is not blank after the erase.
 */
void EraseDeviceUsr(int32_t channel, int32_t* result, char* text);
void EraseDeviceX(int32_t channel, int32_t* result, char* text);
void EraseDevice(int32_t channel, int32_t* result, char* text);
/* Cycle starts (see VerifyEEpromOnly above): verify and program the whole target. */
void VerifyDevice(int32_t channel, int32_t* result, char* text);
void ProgDevice(int32_t channel, int32_t* result, char* text);
/*
 * CheckDevice: blank check of the target chip; waits for its end.
 * Results:
 *   resOk "empty": the chip is blank.
 *   NotEmptyErr "not empty": it is not.
 *   noProg "Tavo not found": no programmer.
 *   FileErr "File error": the programmer refused (no usable project file) or did not answer.
 *   PwrDownErr "power down", SignatureErr "wrong ID", ProtectedErr "protected": the target
 *     could not be checked.
 *   An answer the library does not know: result unchanged and an empty text.
 */
void CheckDevice(int32_t channel, int32_t* result, char* text);
/*
 * GetTargVolt: the target's supply voltage as the programmer measures it.
 *   voltage: in units of 10 mV (500 is 5.00 V); 0 when no answer came or on refusal.
 * Results:
 *   resOk, text the volts in the shortest decimal form ("5", "3.3"; the decimal separator of
 *     the C locale the host has set). A programmer that does not answer reads as 0 V, "0".
 *   noProg "Tavo not found": no programmer; the channel's status becomes noProg.
 * Past the programmer check the channel's status becomes resOk.
 */
void GetTargVolt(int32_t channel, int32_t* voltage, int32_t* result, char* text);

/*
 * Ordinal 32 to 43: card files and channel set-up.
 *
 * Project files live on the programmer's memory card; the programmer works from one open file at
 * a time. File names are the names on the card as GetFileNames lists them (at most 64
 * characters are sent; longer names are cut). The library copies `fileName` before use and never
 * writes to it; null counts as the empty name. Project files from the PC reach the card with
 * DownloadFile. Threads: as every channel function.
 */

/*
 * CloseAfile: close the open project file. Needs a programmer. Past the programmer check the
 * channel's status becomes resOk.
 * Results:
 *   resOk "file closed": the programmer confirmed the close.
 *   noProg "Tavo not found": no programmer; the channel's status becomes noProg.
 *   progTimeOutErr "communication error": no answer in five reply time-outs (10 s).
 */
void CloseAfile(int32_t channel, int32_t* result, char* text);
/*
 * GetFileState: which project file is open. Needs a programmer.
 * Results:
 *   resOk, text the open file's name.
 *   invFName "file closed": no file is open.
 *   FileNotFound, empty text: a file is open but the programmer did not name it.
 *   noProg "Tavo not found": no programmer; the channel's status becomes noProg.
 */
void GetFileState(int32_t channel, int32_t* result, char* text);
/*
 * GetProjParams: the parameters of project file `fileName` on the card (open or not), as a text
 * of twelve lines, each ended by CR LF: project name, creation date and time, download date, CPU
 * name, CPU clock ("8 MHz"), Flash, EEprom and user row to program ("4096 bytes" or "none"),
 * automatic target release ("yes" or "no"), programming interface ("SPI", "JTAG", "PDI",
 * "TPI"), encryption ("none", "AES", "AES+PWD", "AES+PWD+QNT"), target supply. The project
 * name's line alone differs: a name of 15 characters ends in LF only, a longer one runs on into
 * the next line. Answers may take up to 4000 ms each. Does not check for a programmer first.
 * Results:
 *   resOk, text the parameter text.
 *   FileNotFound "File not found": no such file on the card.
 *   invFile "File check error": the file is damaged.
 *   progTimeOutErr "communication error": the record did not come complete.
 */
void GetProjParams(int32_t channel, const char* fileName, int32_t* result, char* text);
/*
 * OpenAfile: open project file `fileName` on the card (the name as listed, not trimmed); the
 * programmer then checks the target against it. Cycles, block transfers, fuses and erase work
 * on the open file. Close a file that is open first (CloseAfile). Does not check for a
 * programmer first.
 * Results:
 *   resOk "file open".
 *   FileNotFound "file not found": no such file, or no answer.
 *   invFile "invalide file": the file is not a valid project.
 *   PwrDownErr "device power down", SignatureErr "wrong device ID", ProtectedErr "device
 *     protected", progTimeOutErr "communication error": the file is open but the target is
 *     not ready for it.
 */
void OpenAfile(int32_t channel, const char* fileName, int32_t* result, char* text);
/*
 * CheckAfile: let the programmer check project file `fileName` on the card (blanks around the
 * name are removed). Does not check for a programmer first.
 * Results:
 *   resOk "File check ok".
 *   invFile "File check failed": the file is damaged.
 *   FileExist "MMC File Exist": the programmer refused the check (or did not answer).
 *   An answer the library does not know: result unchanged and an empty text.
 */
void CheckAfile(int32_t channel, const char* fileName, int32_t* result, char* text);
/*
 * CheckProgrammer: check the programmer and its memory card, and set the channel's status from
 * the outcome ("Tavo found" with progFound when ready). The status is resNone while it runs. A
 * card fault does not close the channel to other operations. The serial number text is the
 * programmer's serial number as eight upper-case hexadecimal digits, or empty when it has none.
 * Results:
 *   MMCok "Tavo at Port " + serial number text: programmer and card ready (also when the
 *     programmer does not answer the card question: only a reported card fault counts).
 *   MMCmissing "Tavo found, no flashcard" (status MMCnoMedia), MMCinitFailed "Tavo found, MMC
 *     init failed", MMCresetFailed "Tavo found, MMC reset failed", MMCcheckFailed "Tavo found,
 *     MMC check failed": a card fault; the status takes the same text.
 *   MMCnoProg "programmer not found! at Port " + serial number text: the channel's device is not
 *     open; the status becomes noProg.
 */
void CheckProgrammer(int32_t channel, int32_t* result, char* text);
/*
 * GetFileNames: the project files on the card, after a check of the card. Needs a programmer.
 * Results:
 *   resOk, text exactly 15 lines, one per file slot of the programmer, each ended by CR LF: the
 *     file's name, or an empty line for an empty slot. The channel's status becomes resOk.
 *   FileErr "MMC check failed": the card is not usable; the status becomes FileErr.
 *   noProg "Tavo not found": no programmer.
 * About two seconds on a programmer; one that falls silent holds the call for minutes (up to
 * ten reply time-outs for each slot). One unplugged while it lists ends the call at once: the
 * slots it had not sent are empty lines, as a silent one's are in the end.
 */
void GetFileNames(int32_t channel, int32_t* result, char* text);
/*
 * DeleteAfile: delete project file `fileName` from the card. Does not check for a programmer
 * first.
 * Results:
 *   resOk "File deleted".
 *   FileErr "delete failed": no such file, or the programmer refused or did not answer.
 */
void DeleteAfile(int32_t channel, const char* fileName, int32_t* result, char* text);
/*
 * DownloadFile: copy a project file from the PC to the card, byte for byte, in blocks of 128
 * bytes. `fileName` is the path on the PC; its extension (any case) must be ".PACK", ".PAC" or
 * begin with ".EN" or ".PK". The name on the card is the file's base name without blanks, cut
 * to 8 characters, with the upper-case extension ("My Board.pack" becomes "MyBoard.PACK").
 * It runs CheckProgrammer first, which sets the channel's status. Between blocks it calls the
 * message pump (TavoxLinkSetMessagePump), so the caller's window stays alive.
 * Results:
 *   resOk "ok": the file is on the card.
 *   MMCnoProg "Tavo not found": the channel's device is not open.
 *   invFName "invalid file name" (wrong extension), "File not found", "File not readable": the
 *     file on the PC; the card gets nothing.
 *   progComErr "communication error": the programmer refused the download.
 *   FileExist "File exists": the card has a file of that name (delete it first).
 *   FileErr "File create failed": the card could not take a new file.
 *   FileDwnErr "filesize mismatch": a block was refused or the end was not confirmed.
 */
void DownloadFile(int32_t channel, const char* fileName, int32_t* result, char* text);
/*
 * ReleaseTarget: let the programmer release the target chip after programming, so that it can
 * be taken out. Needs a programmer. Past the programmer check the
 * channel's status becomes resOk.
 * Results:
 *   resOk "target release".
 *   noProg "Tavo not found": no programmer; the channel's status becomes noProg.
 *   progTimeOutErr "communication error": no answer in five reply time-outs (10 s).
 */
void ReleaseTarget(int32_t channel, int32_t* result, char* text);
/*
 * ClosePort: checks the channel number only; the channel, its device and its thread stay as
 * they are (channels end with the next AbortAll or the process). No guard: never "Busy".
 * Results:
 *   resNone "port closed": `channel` is a channel of the list.
 *   noProg "illegal port number": it is not, or there is no channel list.
 */
void ClosePort(int32_t channel, int32_t* result, char* text);
/*
 * InitChannel: whether a programmer answers on the channel and its firmware is intact. Sends
 * nothing; a programmer's first step after AbortAll.
 * Results:
 *   progFound "prog OK": ready.
 *   progDefect "Tavo lost Firmware": the programmer needs its firmware again.
 *   noProg "Check Port": the channel's device is not open; the status becomes noProg.
 */
void InitChannel(int32_t channel, int32_t* result, char* text);

/*
 * Ordinal 44 and 45: the channel list. Neither takes a channel or has a guard.
 */

/*
 * GetProgIDs: the serial numbers of the channels, in channel order, each as eight upper-case
 * hexadecimal digits followed by CR LF (the last line too). `count` receives the number of
 * lines. A programmer with serial number 0 keeps its channel but gets no line, so line k is
 * channel k only while every programmer has a serial number. Before the first AbortAll: 0 and
 * an empty text. Any thread; while another thread searches it lists nothing.
 */
void GetProgIDs(int32_t* count, char* text);

/*
 * AbortAll: stop every channel and search the bus anew, building the channel list (see the
 * rules at the top). Call it once before anything else, and again whenever programmers were
 * plugged in or removed. Channel numbers are dense from 0, in the order the system lists the
 * devices, and count only devices that identified themselves as Tavox programmers. It takes a
 * second or more, and calls the message pump once per device index. A device that never answers
 * stops the search after five tries with resets and pauses (tens of seconds) and stays in the
 * list as its last channel, refused. No result, no text.
 */
void AbortAll(void);

/*
 * Binding by ordinal: TavoxLinkOrdinals[k] is the address of the function with ordinal k
 * (1 to 45, TavoxLinkOrdinal names them: TavoxLinkOrdinals[TAVOX_ORD_GetProgStatus]); entry 0
 * is null. Cast an entry to the function's own type before calling it.
 */
extern const void* const TavoxLinkOrdinals[TAVOX_ORDINAL_COUNT + 1];

/*
 * A window program registers its message pump here. The library calls it where the caller's
 * pending window messages may run: once per device index during the search and between the
 * blocks of a download, on the thread that made that call: a pump that serves one window's
 * messages and other threads that search or download must check which thread it runs on. Null
 * (the default) means no pump. The pump may call any function of the library, AbortAll
 * included (see above); a call on the channel that is downloading gets "Busy". One pump for
 * the whole process; set it from any thread, best before the first AbortAll.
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
