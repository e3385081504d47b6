// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// Programming and verify cycles: their start, the status poll that follows them, the erase
// operations (which wait for their end) and the blank check.
#include <array>

#include "protocol/exchange.h"
#include "protocol/operations.h"
#include "protocol/outcome.h"

namespace tavox::protocol {
namespace {

constexpr Millis kStartReplyTimeout{3000};
constexpr Millis kPollReplyTimeout{50};
constexpr int kMaxRepeatsSkipped = 100;
constexpr int kMaxDroppedAfterVerifyError = 20;

struct CycleStart {
    std::uint8_t subCommand;
    bool verify;           // sends the extra byte 0
    bool acceptsNotEmpty;  // a target that is not empty still starts
    const char* acceptedText;
    std::uint8_t kindOnAcceptance;
};

const CycleStart& StartOf(Cycle cycle) {
    static const std::array<CycleStart, 9> starts = {{
        {'P', false, true, "programming", kProgramming},   // ProgDevice
        {'f', false, false, "prog Flash", kProgramming},   // ProgFlash
        {'e', false, true, "prog EEprom", kProgramming},   // ProgEEprom
        {'U', false, true, "prog UsrRow", kProgramming},   // ProgUsrRow
        {'F', false, true, "fuses programmed", kNoCycle},  // ProgFuses
        {'L', false, true, "locks programmed", kNoCycle},  // ProgLockBits
        {'V', true, false, "verifying", kVerifying},       // VerifyDevice
        {'v', true, false, "verifying", kVerifying},       // VerifyFlashOnly
        {'d', true, false, "verifying", kVerifying},       // VerifyEEpromOnly
    }};
    return starts.at(static_cast<std::size_t>(cycle));
}

// The programmer's first answer to a cycle start. An answer it does not know leaves the result
// as it was.
void StartReply(TUSBreader& ch, std::int32_t& result, std::string& text) {
    text.clear();
    ch.CycleKind = kNoCycle;
    {
        const ReplyTimeoutScope longerWait(ch, kStartReplyTimeout);
        std::uint8_t answer = NAK;
        ch.ReceiveAck(answer);
        switch (answer) {
            case ACK:
                Report(result, text, resOk, "OK");
                break;
            case NAK:
                Report(result, text, FileErr, "File Error");
                break;
            case 1:
                Report(result, text, PwrDownErr, "device power down");
                break;
            case 3:
                Report(result, text, SignatureErr, "wrong device ID");
                break;
            case 4:
                Report(result, text, ProtectedErr, "device protected");
                break;
            case 5:
                Report(result, text, NotEmptyErr, "device not empty");
                break;
            case 8:
                Report(result, text, progTimeOutErr, "communication error");
                break;
            default:
                break;
        }
    }
    ch.StatusCode = static_cast<std::uint8_t>(result & 0xFF);
}

// One status byte of a poll: waits at most 50 ms, NAK when nothing came.
std::uint8_t ReadStatusByte(TUSBreader& ch) {
    const ReplyTimeoutScope shortWait(ch, kPollReplyTimeout);
    std::uint8_t b = NAK;
    ch.ReceiveAck(b);
    return b;
}

bool QueueHoldsPacket(TUSBreader& ch) {
    return ch.Queue().Count() > 0;
}

// A programmer repeats its phase byte; only a change of phase is news.
std::uint8_t DrainRepeats(TUSBreader& ch, std::uint8_t b) {
    for (int i = 0; i < kMaxRepeatsSkipped && b == ch.LastStatusByte && QueueHoldsPacket(ch); ++i) {
        b = ReadStatusByte(ch);
    }
    return b;
}

void SetStatus(TUSBreader& ch, std::uint8_t code, const char* text) {
    ch.StatusCode = code;
    ch.StatusText = text;
}

// Flash, EEprom and user row phases read as programming only in a programming cycle.
void SetPhase(TUSBreader& ch, std::uint8_t progCode, const char* progText, std::uint8_t verifyCode,
              const char* verifyText) {
    if (ch.CycleKind == kProgramming) {
        SetStatus(ch, progCode, progText);
    } else {
        SetStatus(ch, verifyCode, verifyText);
    }
}

void EndCycle(TUSBreader& ch, std::uint8_t code, const char* text) {
    SetStatus(ch, code, text);
    ch.CycleKind = kNoCycle;
}

// Bytes still queued from a cycle that failed verification would otherwise show as new phases.
void DropStaleAfterVerifyError(TUSBreader& ch) {
    for (int i = 0; i < kMaxDroppedAfterVerifyError && QueueHoldsPacket(ch); ++i) {
        ReadStatusByte(ch);
    }
}

void DecodeStatusByte(TUSBreader& ch, std::uint8_t b) {
    switch (b) {
        case 0:
            EndCycle(ch, progDone, "operation successful");
            break;
        case 1:
            EndCycle(ch, PwrDownErr, "Device Power down");
            break;
        case 3:
            EndCycle(ch, SignatureErr, "Wrong signature");
            break;
        case 4:
            EndCycle(ch, ProtectedErr, "Device protected");
            break;
        case 5:
            EndCycle(ch, NotEmptyErr, "Device not empty");
            break;
        case 6:
            SetStatus(ch, VerifyErr, "Verify error");
            DropStaleAfterVerifyError(ch);
            ch.CycleKind = kNoCycle;
            break;
        case 8:
            SetStatus(ch, progTimeOutErr, "progTimeOutError");
            break;
        case 15:
            EndCycle(ch, limitExc, "Device count exceeded");
            break;
        case 'L':
            EndCycle(ch, limitExc, "Device limit exceeded");
            break;
        case 'c':
            SetStatus(ch, eraChip, "erase Chip");
            break;
        case 'F':
        case 'f':
            SetPhase(ch, prgFlash, "prog Flash", verifyFlash, "verify Flash");
            break;
        case 'E':
        case 'e':
            SetPhase(ch, prgEEp, "prog EEprom", verifyEEp, "verify EEprom");
            break;
        case 'U':
        case 'u':
            SetPhase(ch, prgUsrRow, "prog UsrRow", verifyUsrRow, "verify UsrRow");
            break;
        default:
            break;  // NAK (nothing came) included: the status stands
    }
}

std::uint8_t EraseSubCommand(Erase kind) {
    switch (kind) {
        case Erase::Device:
            return 'E';
        case Erase::DeviceX:
            return 'G';
        case Erase::DeviceUsr:
            return 'R';
    }
    return 'E';
}

}  // namespace

void StartCycle(TUSBreader& ch, Cycle cycle, std::int32_t& result, std::string& text) {
    if (!PassesStatusGuard(ch, result, text))
        return;
    const CycleStart& start = StartOf(cycle);
    ch.FlushQueue();
    // Only the whole-device start counts an answer it does not know as accepted.
    if (cycle == Cycle::ProgDevice)
        result = resOk;
    ch.SendCommand(2, 'Q');
    ch.SendByte(start.subCommand);
    if (start.verify)
        ch.SendByte(0);
    StartReply(ch, result, text);

    const bool accepted = result == resOk || (start.acceptsNotEmpty && result == NotEmptyErr);
    if (!accepted)
        return;
    result = resOk;
    ch.StatusCode = resOk;
    text = start.acceptedText;
    ch.CycleKind = start.kindOnAcceptance;
}

void PollStatus(TUSBreader& ch) {
    std::uint8_t b = ReadStatusByte(ch);
    if (b == ch.LastStatusByte)
        b = DrainRepeats(ch, b);
    // What the programmer sent before it went away is read first; after that a cycle cannot go
    // on, and the last phase must not read as "still programming".
    if (ch.NoReply && ch.DeviceGone())
        return EndCycle(ch, progTimeOutErr, "communication error");
    ch.LastStatusByte = b;
    DecodeStatusByte(ch, b);
}

void EraseDevice(TUSBreader& ch, Erase kind, std::int32_t& result, std::string& text) {
    if (!PassesStatusGuard(ch, result, text))
        return;
    ch.StatusCode = resOk;
    // Unlike every other operation the erase starts without flushing the queue.
    ch.SendCommand(2, 'Q');
    ch.SendByte(EraseSubCommand(kind));

    std::uint8_t answer = NAK;
    ch.ReceiveAck(answer);
    if (answer != ACK)
        return Report(result, text, invFile, "file error");
    ch.ReceiveAck(answer);
    if (answer != ACK)
        return Report(result, text, PwrDownErr, "power down");
    // The end of the erase: 0 when the chip came out blank.
    ch.ReceiveAck(answer);
    if (answer != 0)
        return Report(result, text, NotEmptyErr, "erased failed");
    Report(result, text, resOk, "chip erased");
}

void CheckDevice(TUSBreader& ch, std::int32_t& result, std::string& text) {
    if (!PassesStatusGuard(ch, result, text))
        return;
    ch.FlushQueue();
    ch.SendCommand(2, 'Q');
    ch.SendByte('c');

    std::uint8_t answer = NAK;
    ch.ReceiveAck(answer);
    if (answer == NAK)
        return Report(result, text, FileErr, "File error");
    if (answer != ACK)
        return Report(result, text, PwrDownErr, "power down");
    ch.ReceiveAck(answer);
    switch (answer) {
        case 0:
            Report(result, text, resOk, "empty");
            break;
        case 1:
            Report(result, text, PwrDownErr, "power down");
            break;
        case 3:
            Report(result, text, SignatureErr, "wrong ID");
            break;
        case 4:
            Report(result, text, ProtectedErr, "protected");
            break;
        case 5:
            Report(result, text, NotEmptyErr, "not empty");
            break;
        default:
            break;  // 2 and above 5 are not decoded
    }
}

}  // namespace tavox::protocol
