// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The parameter record of a project file on the card, turned into its twelve-line text.
#include <array>

#include "protocol/dos_time.h"
#include "protocol/exchange.h"
#include "protocol/operations.h"
#include "protocol/param_text.h"
#include "protocol/text_fields.h"

namespace tavox::protocol {
namespace {

constexpr std::uint8_t kNoProtection = '?';
constexpr Millis kParamReplyTimeout{4000};
constexpr Millis kRequestPause{10};
constexpr Millis kRecordPause{20};

// Every length one byte can announce fits; the name fields' length bytes can reach at most
// 255 characters past their own offsets, which this room covers as well.
constexpr std::size_t kRecordRoom = 320;

void QueryProtection(TUSBreader& ch) {
    ch.FlushQueue();
    ch.SendCommand(Command::QueryProtection);
    std::uint8_t flags = NAK;
    ch.ReceiveAck(flags);
    std::uint16_t unused = 0;
    ch.ReceiveWord(unused);
    ch.ProtectionByte = (flags == NAK || flags == kNoProtection) ? 0 : flags;
}

// The parameter request for `fileName`: its answers, then the record into `record`. False with
// `result` and `text` set when the programmer refuses or leaves an answer out.
bool RequestRecord(TUSBreader& ch, const std::string& fileName,
                   std::array<std::uint8_t, kRecordRoom>& record, std::int32_t& result,
                   std::string& text) {
    ch.FlushQueue();
    ch.SendCommand(Command::ProjectParameters);
    TUSBreader::Pause(kRequestPause);
    ch.SendShortString(TrimBlanks(fileName));
    const ReplyTimeoutScope slowAnswers(ch, kParamReplyTimeout);

    std::uint8_t answer = NAK;
    ch.ReceiveAck(answer);
    if (answer == NAK) {
        text = "File not found";
        result = FileNotFound;
        return false;
    }
    ch.ReceiveAck(answer);
    if (answer == NAK) {
        text = "File check error";
        result = invFile;
        return false;
    }
    ch.ReceiveAck(answer);
    if (answer == NAK) {
        text = "communication error";
        result = progTimeOutErr;
        return false;
    }
    std::uint8_t announced = 0;
    ch.ReceiveAck(announced);

    TUSBreader::Pause(kRecordPause);
    static_assert(kRecordRoom >= 255 + 1 && kRecordRoom >= 21 + 1 + 255);
    std::uint16_t received = announced;
    ch.ReceiveFrame(record.data(), received);
    if (received != announced) {
        text = "communication error";
        result = progTimeOutErr;
        return false;
    }
    return true;
}

}  // namespace

void GetProjParams(TUSBreader& ch, const std::string& fileName, std::int32_t& result,
                   std::string& text) {
    // The protection query names no file: the programmer answers it for the card file named
    // last. Asked first, as the programmer expects, it describes the file named before this
    // call; so once the request has named this file, it is asked again, and the text shows
    // this file's protection, not the one of the file checked or opened before.
    QueryProtection(ch);
    std::array<std::uint8_t, kRecordRoom> record{};
    if (!RequestRecord(ch, fileName, record, result, text))
        return;
    QueryProtection(ch);
    text = ParamText(record, ch.ProtectionByte, LocalNow());
    result = resOk;
}

}  // namespace tavox::protocol
