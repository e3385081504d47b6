// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// Whether a programmer answers on the channel, whether its firmware is intact and whether its
// memory card is usable.
#include "protocol/operations.h"

namespace tavox::protocol {
namespace {

// The programmer's answer to Command::CardState: the state of its memory card.
enum CardState : std::uint8_t {
    kNoCard = 1,
    kCardInitFailed = 2,
    kCardResetFailed = 3,
    kCardCheckFailed = 4,
};

constexpr Millis kCardStatePause{5};

}  // namespace

void InitChannel(TUSBreader& ch, std::int32_t& result, std::string& text) {
    ch.FlushQueue();
    if (!ch.IsOpen()) {
        ch.StatusCode = noProg;
        text = "Check Port";
        result = noProg;
    } else if (ch.FirmwareLost()) {
        text = "Tavo lost Firmware";
        result = progDefect;
    } else {
        text = "prog OK";
        result = progFound;
    }
}

void CheckProgrammer(TUSBreader& ch, std::int32_t& result, std::string& text) {
    ch.StatusText = "?";
    ch.StatusCode = 0;
    if (!ch.IsOpen()) {
        text = "programmer not found! at Port " + ch.SerialText();
        result = MMCnoProg;
        ch.StatusCode = noProg;
        return;
    }
    ch.FlushQueue();
    ch.SendCommand(Command::CardState);
    TUSBreader::Pause(kCardStatePause);
    std::uint8_t state = NAK;
    ch.ReceiveAck(state);

    // A card failure is reported, yet the channel stays open to other operations.
    const auto cardFailure = [&](std::int32_t code, std::uint8_t status, const char* message) {
        text = message;
        result = code;
        ch.StatusText = message;
        ch.StatusCode = status;
    };
    switch (state) {
        case kNoCard:
            cardFailure(MMCmissing, MMCnoMedia, "Tavo found, no flashcard");
            break;
        case kCardInitFailed:
            cardFailure(MMCinitFailed, MMCinitFailed, "Tavo found, MMC init failed");
            break;
        case kCardResetFailed:
            cardFailure(MMCresetFailed, MMCresetFailed, "Tavo found, MMC reset failed");
            break;
        case kCardCheckFailed:
            cardFailure(MMCcheckFailed, MMCcheckFailed, "Tavo found, MMC check failed");
            break;
        default:
            // Also no answer: a programmer that does not report a card fault is taken as ready.
            text = "Tavo at Port " + ch.SerialText();
            result = MMCok;
            ch.StatusText = "Tavo found";
            ch.StatusCode = progFound;
            break;
    }
}

}  // namespace tavox::protocol
