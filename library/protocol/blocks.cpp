// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// Single blocks of memory data between the PC, the open project file and the target chip.
#include <span>

#include "protocol/exchange.h"
#include "protocol/operations.h"
#include "protocol/outcome.h"

namespace tavox::protocol {
namespace {

constexpr Millis kFileAccessPause{200};
constexpr Millis kReadBackAccessPause{150};
constexpr Millis kNoPause{0};
constexpr Millis kStepPause{10};
constexpr Millis kFileBlockSettle{200};
constexpr Millis kUpFileAnswerPause{100};
constexpr Millis kEEpromCountPause{20};
constexpr std::int32_t kChipBlockSize = 256;
constexpr std::int32_t kMaxWireCount = 0xFFFF;

std::uint8_t ReadAnswer(TUSBreader& ch) {
    std::uint8_t b = NAK;
    ch.ReceiveAck(b);
    return b;
}

bool GuardMarkingMissing(TUSBreader& ch, std::int32_t& result, std::string& text) {
    if (PassesStatusGuard(ch, result, text))
        return true;
    ch.StatusCode = noProg;
    return false;
}

// The opening every block operation shares: the file access sub-command, which the programmer
// refuses when it has no usable project file open. True when the operation may go on.
bool FileAccess(TUSBreader& ch, Millis pause, std::int32_t& result, std::string& text) {
    ch.FlushQueue();
    ch.SendFileCommand(FileCommand::BlockAccess);
    if (pause > kNoPause)
        TUSBreader::Pause(pause);
    if (ReadAnswer(ch) != NAK)
        return true;
    Report(result, text, FileErr, "File error");
    return false;
}

// Block data travels one byte per packet, followed by its 16-bit sum.
void SendBlock(TUSBreader& ch, std::span<const std::uint8_t> data) {
    for (const std::uint8_t b : data)
        ch.SendByte(b);
    ch.SendWord(WordSum(data));
}

// The 16-bit wire carries counts of 1 to 65535; a block needs a buffer.
bool FileBlockFits(const void* data, std::int32_t count) {
    return count >= 1 && count <= kMaxWireCount && data != nullptr;
}

std::int32_t ChipBlockLength(Area area, std::int32_t count) {
    return area == Area::EEprom ? count : kChipBlockSize;
}

// A condition byte that stops a chip block before any data moves; false for any other byte.
bool TargetRefuses(std::uint8_t condition, std::int32_t& result, std::string& text) {
    switch (static_cast<TargetCondition>(condition)) {
        case TargetCondition::PowerDown:
            Report(result, text, PwrDownErr, "device power down");
            return true;
        case TargetCondition::WrongSignature:
            Report(result, text, SignatureErr, "wrong device ID");
            return true;
        case TargetCondition::Protected:
            Report(result, text, ProtectedErr, "device protected");
            return true;
        case TargetCondition::LinkError:
        case TargetCondition::TimedOut:
            Report(result, text, dwnLoadErrF, "communication error");
            return true;
        default:
            return false;
    }
}

}  // namespace

void DownProgBlock(TUSBreader& ch, Area area, const std::uint8_t* data, std::int32_t address,
                   std::int32_t count, std::int32_t& result, std::string& text) {
    if (!GuardMarkingMissing(ch, result, text))
        return;
    if (!FileAccess(ch, kFileAccessPause, result, text))
        return;
    const std::int32_t length = ChipBlockLength(area, count);

    ch.SendBlockCommand(BlockCommand::ProgramChipBlock);
    ReadAnswer(ch);
    // Only the second answer tells about the target; anything it does not name counts as ready.
    if (TargetRefuses(ReadAnswer(ch), result, text))
        return;

    ch.SendByte(MemoryLetter(area));
    ch.SendLong(static_cast<std::uint32_t>(address));
    if (area == Area::EEprom)
        ch.SendWord(static_cast<std::uint16_t>(length));
    if (ReadAnswer(ch) != CR)
        return Report(result, text, BlockErrorCode(area), "communication error");

    SendBlock(ch, {data, static_cast<std::size_t>(length)});
    if (ReadAnswer(ch) != CR)
        return Report(result, text, BlockErrorCode(area), "communication error");

    const std::uint8_t condition = ReadAnswer(ch);
    // Without the final answer nothing says the block was written and verified.
    if (ch.NoReply)
        return Report(result, text, BlockErrorCode(area), "communication error");
    switch (static_cast<TargetCondition>(condition)) {
        case TargetCondition::PowerDown:
            Report(result, text, PwrSupplyErr, "low voltage");
            break;
        case TargetCondition::WrongSignature:
            Report(result, text, SignatureErr, "wrong device");
            break;
        case TargetCondition::Protected:
            Report(result, text, ProtectedErr, "device protected");
            break;
        case TargetCondition::VerifyError:
            Report(result, text, VerifyErr, "verify error");
            break;
        default:
            Report(result, text, resOk, "ok");
            break;
    }
}

void ReadBackChip(TUSBreader& ch, Area area, std::uint8_t* data, std::int32_t address,
                  std::int32_t count, std::int32_t& result, std::string& text) {
    ch.SetReplyTimeout(kDefaultReplyTimeout);
    if (!GuardMarkingMissing(ch, result, text))
        return;
    if (!FileAccess(ch, kReadBackAccessPause, result, text)) {
        ch.StatusCode = FileErr;
        return;
    }

    ch.SendBlockCommand(BlockCommand::ReadBackChip);
    if (ReadAnswer(ch) == NAK) {
        ch.StatusCode = FileErr;
        return Report(result, text, FileErr, "file encrypted");
    }
    if (TargetRefuses(ReadAnswer(ch), result, text))
        return;
    // A condition byte that did not come means no checksum word follows the block either.
    const bool checksumFollows = !ch.NoReply;

    const std::int32_t length = ChipBlockLength(area, count);
    ch.SendByte(MemoryLetter(area));
    ch.SendLong(static_cast<std::uint32_t>(address));
    if (area == Area::EEprom) {
        TUSBreader::Pause(kEEpromCountPause);
        ch.SendWord(static_cast<std::uint16_t>(length));
    }

    std::uint16_t received = static_cast<std::uint16_t>(length);
    ch.ReceiveFrame(data, received);
    const std::uint16_t sum = WordSum({data, received});
    std::uint16_t checksum = 0;
    if (checksumFollows)
        ch.ReceiveWord(checksum);

    if (sum == checksum) {
        ch.StatusCode = resOk;
        return Report(result, text, resOk, "resOK");
    }
    ch.StatusCode = dwnLoadErrF;
    Report(result, text, dwnLoadErrF, "checksum error");
}

void DownFileBlock(TUSBreader& ch, Area area, const std::uint8_t* data, std::int32_t address,
                   std::int32_t count, std::int32_t& result, std::string& text) {
    if (!FileBlockFits(data, count))
        return Report(result, text, ParmErr, "parameter error");
    if (!GuardMarkingMissing(ch, result, text))
        return;
    if (!FileAccess(ch, kFileAccessPause, result, text))
        return;

    ch.SendByte(MemoryLetter(area));
    TUSBreader::Pause(kStepPause);
    // The programmer refuses to change an encrypted project file.
    if (ReadAnswer(ch) != ACK)
        return Report(result, text, BlockErrorCode(area), "file is encrypted");

    ch.SendLong(static_cast<std::uint32_t>(address));
    TUSBreader::Pause(kStepPause);
    ch.SendWord(static_cast<std::uint16_t>(count));
    TUSBreader::Pause(kStepPause);
    if (ReadAnswer(ch) != CR)
        return Report(result, text, BlockErrorCode(area), "communication error");

    SendBlock(ch, {data, static_cast<std::size_t>(count)});
    TUSBreader::Pause(kFileBlockSettle);
    if (ReadAnswer(ch) != CR)
        return Report(result, text, BlockErrorCode(area), "checksum error");
    Report(result, text, resOk, "ok");
}

void UpFileBlock(TUSBreader& ch, Area area, std::uint8_t* data, std::int32_t address,
                 std::int32_t count, std::int32_t& result, std::string& text) {
    if (!FileBlockFits(data, count))
        return Report(result, text, ParmErr, "parameter error");
    if (!GuardMarkingMissing(ch, result, text))
        return;
    if (!FileAccess(ch, kFileAccessPause, result, text))
        return;

    ch.SendBlockCommand(BlockCommand::ReadFileBlock);
    if (ReadAnswer(ch) == NAK)
        return Report(result, text, FileErr, "File error");

    ch.SendByte(MemoryLetter(area));
    TUSBreader::Pause(kStepPause);
    ch.SendLong(static_cast<std::uint32_t>(address));
    TUSBreader::Pause(kStepPause);
    ch.SendWord(static_cast<std::uint16_t>(count));
    TUSBreader::Pause(kStepPause);
    const std::uint8_t ready = ReadAnswer(ch);
    TUSBreader::Pause(kUpFileAnswerPause);
    if (ready != CR)
        return Report(result, text, BlockErrorCode(area), "communication error");

    // One answer per data byte; a byte that does not come is stored as NAK. Once one has not
    // come within the reply time-out the programmer has stopped sending: the rest are stored as
    // NAK without waiting for each, or a block of 65535 bytes would hold the call for a day.
    const std::span<std::uint8_t> block(data, static_cast<std::size_t>(count));
    bool silent = false;
    for (std::uint8_t& b : block) {
        if (silent) {
            b = NAK;
            continue;
        }
        ch.ReceiveAck(b);
        silent = ch.NoReply;
    }
    std::uint16_t checksum = 0;
    if (ch.ReceiveWord(checksum) && checksum == WordSum(block)) {
        return Report(result, text, resOk, "ok");
    }
    Report(result, text, BlockErrorCode(area), "checksum error");
}

void DownOverBlock(TUSBreader& ch, Area area, const std::uint8_t* data, std::int32_t address,
                   std::int32_t count, std::int32_t& result, std::string& text) {
    if (!PassesStatusGuard(ch, result, text))
        return;
    if (!FileAccess(ch, kNoPause, result, text))
        return;

    ch.SendBlockCommand(BlockCommand::OverwriteBlock);
    ch.SendByte(AreaLetter(area));
    if (ReadAnswer(ch) != ACK)
        return Report(result, text, progTimeOutErr, "communication error");

    ch.SendLong(static_cast<std::uint32_t>(address));
    ch.SendByte(static_cast<std::uint8_t>(count));
    if (ReadAnswer(ch) != ACK)
        return Report(result, text, progTimeOutErr, "communication error");

    SendBlock(ch, {data, static_cast<std::size_t>(count)});
    if (ReadAnswer(ch) != ACK)
        return Report(result, text, progTimeOutErr, "communication error");
    Report(result, text, resOk, "ok");
}

}  // namespace tavox::protocol
