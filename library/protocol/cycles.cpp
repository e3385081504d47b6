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
    FileCommand command;
    bool verify;           // sends the extra byte 0
    bool acceptsNotEmpty;  // a target that is not empty still starts
    const char* acceptedText;
    std::uint8_t kindOnAcceptance;
};

const CycleStart& StartOf(Cycle cycle) {
    static const std::array<CycleStart, 9> starts = {{
        {FileCommand::ProgDevice, false, true, "programming", kProgramming},
        {FileCommand::ProgFlash, false, false, "prog Flash", kProgramming},
        {FileCommand::ProgEEprom, false, true, "prog EEprom", kProgramming},
        {FileCommand::ProgUsrRow, false, true, "prog UsrRow", kProgramming},
        {FileCommand::ProgFuses, false, true, "fuses programmed", kNoCycle},
        {FileCommand::ProgLockBits, false, true, "locks programmed", kNoCycle},
        {FileCommand::VerifyDevice, true, false, "verifying", kVerifying},
        {FileCommand::VerifyFlashOnly, true, false, "verifying", kVerifying},
        {FileCommand::VerifyEEpromOnly, true, false, "verifying", kVerifying},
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
        if (answer == ACK) {
            Report(result, text, resOk, "OK");
        } else if (answer == NAK) {
            Report(result, text, FileErr, "File Error");
        } else {
            switch (static_cast<TargetCondition>(answer)) {
                case TargetCondition::PowerDown:
                    Report(result, text, PwrDownErr, "device power down");
                    break;
                case TargetCondition::WrongSignature:
                    Report(result, text, SignatureErr, "wrong device ID");
                    break;
                case TargetCondition::Protected:
                    Report(result, text, ProtectedErr, "device protected");
                    break;
                case TargetCondition::NotEmpty:
                    Report(result, text, NotEmptyErr, "device not empty");
                    break;
                case TargetCondition::TimedOut:
                    Report(result, text, progTimeOutErr, "communication error");
                    break;
                default:
                    break;
            }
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
    return ch.PendingPackets() > 0;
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
    switch (static_cast<CycleStatus>(b)) {
        case CycleStatus::Done:
            EndCycle(ch, progDone, "operation successful");
            break;
        case CycleStatus::PowerDown:
            EndCycle(ch, PwrDownErr, "Device Power down");
            break;
        case CycleStatus::WrongSignature:
            EndCycle(ch, SignatureErr, "Wrong signature");
            break;
        case CycleStatus::Protected:
            EndCycle(ch, ProtectedErr, "Device protected");
            break;
        case CycleStatus::NotEmpty:
            EndCycle(ch, NotEmptyErr, "Device not empty");
            break;
        case CycleStatus::VerifyError:
            SetStatus(ch, VerifyErr, "Verify error");
            DropStaleAfterVerifyError(ch);
            ch.CycleKind = kNoCycle;
            break;
        case CycleStatus::TimedOut:
            SetStatus(ch, progTimeOutErr, "progTimeOutError");
            break;
        case CycleStatus::CountExceeded:
            EndCycle(ch, limitExc, "Device count exceeded");
            break;
        case CycleStatus::LimitExceeded:
            EndCycle(ch, limitExc, "Device limit exceeded");
            break;
        case CycleStatus::ErasingChip:
            SetStatus(ch, eraChip, "erase Chip");
            break;
        case CycleStatus::FlashPhase:
        case CycleStatus::FlashPhaseToo:
            SetPhase(ch, prgFlash, "prog Flash", verifyFlash, "verify Flash");
            break;
        case CycleStatus::EEpromPhase:
        case CycleStatus::EEpromPhaseToo:
            SetPhase(ch, prgEEp, "prog EEprom", verifyEEp, "verify EEprom");
            break;
        case CycleStatus::UserRowPhase:
        case CycleStatus::UserRowPhaseToo:
            SetPhase(ch, prgUsrRow, "prog UsrRow", verifyUsrRow, "verify UsrRow");
            break;
        default:
            break;  // NAK (nothing came) included: the status stands
    }
}

FileCommand EraseCommand(Erase kind) {
    switch (kind) {
        case Erase::Device:
            return FileCommand::EraseDevice;
        case Erase::DeviceX:
            return FileCommand::EraseDeviceX;
        case Erase::DeviceUsr:
            return FileCommand::EraseDeviceUsr;
    }
    return FileCommand::EraseDevice;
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
    ch.SendFileCommand(start.command);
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
    ch.SendFileCommand(EraseCommand(kind));

    std::uint8_t answer = NAK;
    ch.ReceiveAck(answer);
    if (answer != ACK)
        return Report(result, text, invFile, "file error");
    ch.ReceiveAck(answer);
    if (answer != ACK)
        return Report(result, text, PwrDownErr, "power down");
    // The end of the erase: 0 when the chip came out blank.
    ch.ReceiveAck(answer);
    if (answer != WireByte(TargetCondition::Ready))
        return Report(result, text, NotEmptyErr, "erased failed");
    Report(result, text, resOk, "chip erased");
}

void CheckDevice(TUSBreader& ch, std::int32_t& result, std::string& text) {
    if (!PassesStatusGuard(ch, result, text))
        return;
    ch.FlushQueue();
    ch.SendFileCommand(FileCommand::BlankCheck);

    std::uint8_t answer = NAK;
    ch.ReceiveAck(answer);
    if (answer == NAK)
        return Report(result, text, FileErr, "File error");
    if (answer != ACK)
        return Report(result, text, PwrDownErr, "power down");
    ch.ReceiveAck(answer);
    switch (static_cast<TargetCondition>(answer)) {
        case TargetCondition::Ready:
            Report(result, text, resOk, "empty");
            break;
        case TargetCondition::PowerDown:
            Report(result, text, PwrDownErr, "power down");
            break;
        case TargetCondition::WrongSignature:
            Report(result, text, SignatureErr, "wrong ID");
            break;
        case TargetCondition::Protected:
            Report(result, text, ProtectedErr, "protected");
            break;
        case TargetCondition::NotEmpty:
            Report(result, text, NotEmptyErr, "not empty");
            break;
        default:
            break;  // 2 and above 5 are not decoded
    }
}

}  // namespace tavox::protocol
