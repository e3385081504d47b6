// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The target chip outside a programming cycle: one fuse, lock or calibration byte, the supply
// voltage, and its release after programming.
#include <cstdio>

#include "protocol/exchange.h"
#include "protocol/operations.h"
#include "protocol/outcome.h"

namespace tavox::protocol {
namespace {

constexpr Millis kFuseReadPause{5};
constexpr std::int32_t kNoFuseValue = 255;
constexpr int kReleaseReads = 5;

std::uint8_t ReadAnswer(TUSBreader& ch) {
    std::uint8_t b = NAK;
    ch.ReceiveAck(b);
    return b;
}

std::string TwoHexDigits(std::uint8_t b) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(b));
    return digits;
}

// Volts from tens of millivolts, in the shortest decimal form with the decimal separator of the
// locale the host has set: 500 gives "5", 330 "3.3".
std::string VoltsText(std::uint16_t centivolts) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.15g", centivolts / 100.0);
    return digits;
}

}  // namespace

void GetFuses(TUSBreader& ch, std::uint32_t selector, std::int32_t& value, std::int32_t& result,
              std::string& text) {
    value = kNoFuseValue;
    if (!PassesStatusGuard(ch, result, text))
        return;
    ch.FlushQueue();
    ch.SendFileCommand(FileCommand::ReadFuse);
    ch.SendByte(static_cast<std::uint8_t>(selector & 0xFF));
    TUSBreader::Pause(kFuseReadPause);

    if (ReadAnswer(ch) != CR) {
        switch (static_cast<TargetCondition>(ReadAnswer(ch))) {
            case TargetCondition::PowerDown:
                return Report(result, text, PwrDownErr, "device power down");
            case TargetCondition::WrongSignature:
                return Report(result, text, SignatureErr, "wrong device ID");
            default:
                return Report(result, text, FileNotFound, "File error");
        }
    }
    if (ReadAnswer(ch) == NAK) {
        switch (static_cast<TargetCondition>(ReadAnswer(ch))) {
            case TargetCondition::PowerDown:
                return Report(result, text, PwrDownErr, "device power down");
            case TargetCondition::WrongSignature:
                return Report(result, text, SignatureErr, "wrong device ID");
            case TargetCondition::Protected:
                return Report(result, text, ProtectedErr, "device protected");
            default:
                return Report(result, text, progTimeOutErr, "communication error");
        }
    }
    const std::uint8_t fuse = ReadAnswer(ch);
    // A fuse byte that never came must not be shown as the value NAK.
    if (ch.NoReply)
        return Report(result, text, progTimeOutErr, "communication error");
    value = fuse;
    result = resOk;
    text = TwoHexDigits(fuse);
}

void GetTargVolt(TUSBreader& ch, std::int32_t& voltage, std::int32_t& result, std::string& text) {
    voltage = 0;
    text = "0.0";
    if (!PassesStatusGuard(ch, result, text)) {
        ch.StatusCode = noProg;
        return;
    }
    result = resOk;
    ch.StatusCode = resOk;
    text = "resOK";
    ch.FlushQueue();
    ch.SendCommand(Command::TargetVoltage);

    std::uint16_t word = 0;
    // A missing answer reads as 0 V; the result stays resOk.
    if (!ch.ReceiveWord(word))
        word = 0;
    voltage = word;
    text = VoltsText(word);
}

void ReleaseTarget(TUSBreader& ch, std::int32_t& result, std::string& text) {
    if (!PassesStatusGuard(ch, result, text)) {
        ch.StatusCode = noProg;
        return;
    }
    ch.FlushQueue();
    ch.StatusCode = resOk;
    ch.SendCommand(Command::ReleaseTarget);

    // Any byte at all tells that the programmer let the target go.
    for (int i = 0; i < kReleaseReads; ++i) {
        std::uint8_t b = NAK;
        if (ch.ReceiveAck(b)) {
            ch.CycleKind = kNoCycle;
            return Report(result, text, resOk, "target release");
        }
    }
    Report(result, text, progTimeOutErr, "communication error");
}

}  // namespace tavox::protocol
