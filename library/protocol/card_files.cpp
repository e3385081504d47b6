// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The project files on the programmer's memory card: list, check, open, state, close, delete.
#include <array>

#include "protocol/exchange.h"
#include "protocol/operations.h"
#include "protocol/text_fields.h"

namespace tavox::protocol {
namespace {

constexpr std::uint8_t kCardPasses = 4;
constexpr std::uint8_t kCardPassesToo = 0xFF;
constexpr int kNameSlots = 15;
constexpr int kTriesPerSlot = 10;
constexpr int kCloseReads = 5;

constexpr Millis kCardCheckPause{500};
constexpr Millis kListCommandPause{10};
constexpr Millis kListPatternPause{50};
constexpr Millis kNameTryPause{100};
constexpr Millis kCheckPause{50};
constexpr Millis kOpenPause{20};

// Silence comes back as NAK, so the operations below treat a missing answer like a refusal
// wherever they test for NAK.
std::uint8_t ReadAnswer(TUSBreader& ch) {
    std::uint8_t b = NAK;
    ch.ReceiveAck(b);
    return b;
}

// One name packet: a length byte and at most 64 characters.
std::string ReceiveName(TUSBreader& ch, bool& came) {
    std::array<std::uint8_t, kBlockAnswerSize> packet{};
    came = ch.ReceiveBlock(packet.data());
    return ShortStringAt(packet, 0, kMaxShortString);
}

// The name of one slot of the list; empty when no packet came in ten tries. A programmer that
// is gone sends nothing more: once what it sent before is taken, its slots are empty at once,
// as a silent one's are after all their tries.
std::string ReceiveSlotName(TUSBreader& ch) {
    // With the 2-second reply time-out set by GetFileNames, a silent slot costs up to 10 times 2.1
    // seconds, about 21 in all.
    for (int attempt = 0; attempt < kTriesPerSlot; ++attempt) {
        if (ch.DeviceGone() && ch.PendingPackets() == 0)
            return {};
        TUSBreader::Pause(kNameTryPause);
        bool came = false;
        std::string name = ReceiveName(ch, came);
        // An empty name that arrived ends the tries as well; another try is made just for a packet
        // that did not come.
        if (came)
            return name;
    }
    return {};
}

}  // namespace

void GetFileNames(TUSBreader& ch, std::int32_t& result, std::string& text) {
    if (!PassesStatusGuard(ch, result, text))
        return;
    // Packets left from an earlier operation would be read as the answer to the card check.
    ch.FlushQueue();
    ch.SendCommand(Command::CardCheck);
    TUSBreader::Pause(kCardCheckPause);
    const std::uint8_t card = ReadAnswer(ch);
    if (card != kCardPasses && card != kCardPassesToo) {
        text = "MMC check failed";
        result = FileErr;
        ch.StatusCode = FileErr;
        return;
    }

    // Flushed again because the slots are told apart by the order of packets alone. One leftover
    // from the card check would shift every name after it.
    ch.FlushQueue();
    ch.SendCommand(Command::ListFiles);
    TUSBreader::Pause(kListCommandPause);
    ch.SendShortString("*.*");
    TUSBreader::Pause(kListPatternPause);
    // An earlier operation may have set another time-out. The default stays in force on this
    // channel after the call.
    ch.SetReplyTimeout(kDefaultReplyTimeout);
    std::string list;
    for (int slot = 1; slot <= kNameSlots; ++slot) {
        const std::string name = ReceiveSlotName(ch);
        // Fifteen names have fourteen separators between them. Each has to be taken here, or the
        // next slot would read it as its name.
        if (slot < kNameSlots)
            ReadAnswer(ch);  // the programmer's separator, not used
        // An empty slot still adds its line end, so the text has one line for each of the 15 slots
        // and a line's position gives the slot number.
        list += TrimBlanks(name) + "\r\n";
    }
    ReadAnswer(ch);  // the end of the list
    text = std::move(list);
    // Once the card check has passed, the call reports resOk however many slots are empty.
    result = resOk;
    ch.StatusCode = resOk;
}

void CheckAfile(TUSBreader& ch, const std::string& fileName, std::int32_t& result,
                std::string& text) {
    ch.FlushQueue();
    ch.SendCommand(Command::CheckFile);
    TUSBreader::Pause(kCheckPause);
    // Blanks are trimmed for the check, while OpenAfile and DeleteAfile send the name as it was
    // given.
    ch.SendShortString(TrimBlanks(fileName));
    TUSBreader::Pause(kCheckPause);
    // Two answers follow the name. The first tells about a file of that name, and the verdict is
    // read after it.
    if (ReadAnswer(ch) == NAK) {
        text = "MMC File Exist";
        result = FileExist;
        return;
    }
    TUSBreader::Pause(kCheckPause);
    const std::uint8_t verdict = ReadAnswer(ch);
    if (verdict == NAK) {
        text = "File check failed";
        result = invFile;
    } else if (verdict == ACK) {
        text = "File check ok";
        result = resOk;
    }
}

void OpenAfile(TUSBreader& ch, const std::string& fileName, std::int32_t& result,
               std::string& text) {
    // The open is answered in four steps, read in this order: whether the file was found, two
    // checks of its contents, then the condition of the target. A NAK at one of the first three
    // ends the call, and the remaining answers are not read.
    ch.FlushQueue();
    ch.SendFileCommand(FileCommand::OpenFile);
    TUSBreader::Pause(kOpenPause);
    ch.SendShortString(fileName);
    if (ReadAnswer(ch) == NAK) {
        text = "file not found";
        result = FileNotFound;
        return;
    }
    for (int step = 0; step < 2; ++step) {
        if (ReadAnswer(ch) == NAK) {
            text = "invalide file";
            result = invFile;
            return;
        }
    }
    // The last answer is the target's condition.
    switch (static_cast<TargetCondition>(ReadAnswer(ch))) {
        case TargetCondition::PowerDown:
            text = "device power down";
            result = PwrDownErr;
            break;
        case TargetCondition::WrongSignature:
            text = "wrong device ID";
            result = SignatureErr;
            break;
        case TargetCondition::Protected:
            text = "device protected";
            result = ProtectedErr;
            break;
        // Both conditions give progTimeOutErr here, whereas TargetRefuses in the block operations
        // reports them as dwnLoadErrF.
        case TargetCondition::LinkError:
        case TargetCondition::TimedOut:
            text = "communication error";
            result = progTimeOutErr;
            break;
        // A condition not named above counts as open.
        default:
            text = "file open";
            result = resOk;
            break;
    }
}

void GetFileState(TUSBreader& ch, std::int32_t& result, std::string& text) {
    if (!PassesStatusGuard(ch, result, text)) {
        ch.StatusCode = noProg;
        return;
    }
    ch.FlushQueue();
    result = resOk;
    ch.SendFileCommand(FileCommand::FileState);
    if (ReadAnswer(ch) == NAK) {
        // No file is open.
        text = "file closed";
        result = invFName;
        return;
    }
    // The name is a second command, sent once the state answer has shown that a file is open.
    ch.SendFileCommand(FileCommand::FileName);
    if (ReadAnswer(ch) != ACK) {
        text.clear();
        result = FileNotFound;
        // Takes the answer that follows the refusal, so that it does not stay queued.
        ReadAnswer(ch);
        return;
    }
    // One more answer stands between the ACK and the name. Left in the queue, it would be taken
    // for the name packet.
    ReadAnswer(ch);
    bool came = false;
    text = ReceiveName(ch, came);
    result = resOk;
}

void CloseAfile(TUSBreader& ch, std::int32_t& result, std::string& text) {
    if (!PassesStatusGuard(ch, result, text)) {
        ch.StatusCode = noProg;
        return;
    }
    ch.FlushQueue();
    ch.StatusCode = resOk;
    ch.SendFileCommand(FileCommand::CloseFile);
    // Any byte at all confirms the close.
    for (int read = 0; read < kCloseReads; ++read) {
        std::uint8_t b = NAK;
        // The return value is tested and not the byte, because ReadAnswer would make a NAK that
        // arrived look the same as silence. At the default time-out, five silent reads take 10
        // seconds.
        if (ch.ReceiveAck(b)) {
            // The cycle is cleared when the programmer has answered; without an answer CycleKind
            // keeps its value.
            ch.CycleKind = kNoCycle;
            text = "file closed";
            result = resOk;
            return;
        }
    }
    text = "communication error";
    result = progTimeOutErr;
}

void DeleteAfile(TUSBreader& ch, const std::string& fileName, std::int32_t& result,
                 std::string& text) {
    ch.FlushQueue();
    ch.SendCommand(Command::DeleteFile);
    ch.SendShortString(fileName);
    // Success needs an explicit ACK, so silence and every other byte are reported as a failed
    // delete.
    if (ReadAnswer(ch) == ACK) {
        text = "File deleted";
        result = resOk;
    } else {
        text = "delete failed";
        result = FileErr;
    }
}

}  // namespace tavox::protocol
