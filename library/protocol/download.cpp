// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// Copying a project file from the PC to the programmer's memory card, byte for byte.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

#include "channels/message_pump.h"
#include "protocol/card_name.h"
#include "protocol/dos_time.h"
#include "protocol/exchange.h"
#include "protocol/operations.h"
#include "protocol/text_fields.h"

namespace tavox::protocol {
namespace {

constexpr std::size_t kBlockSize = 128;
constexpr int kReadsPerBlock = 10;
constexpr Millis kFinalAnswerPause{100};

// The whole file, or none when it cannot be read as a plain file.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// Only the time half of the local DOS time stamp goes out, one byte per word packet.
void SendTimeStamp(TUSBreader& ch) {
    const std::uint32_t time = DosDateTime(LocalNow()) & 0xFFFF;
    ch.SendWord(static_cast<std::uint16_t>(time & 0xFF));
    ch.SendWord(static_cast<std::uint16_t>(time >> 8));
}

// One block: its length, its bytes, its ByteSum; true when the programmer acknowledged it.
bool SendBlock(TUSBreader& ch, std::span<const std::uint8_t> block) {
    ch.SendByte(static_cast<std::uint8_t>(block.size()));
    // The bytes go as one packet; an empty block sends none.
    ch.SendFrame(block.data(), block.size());
    const std::uint8_t sum = ByteSum(block);
    // The caller's window stays alive during a long transfer.
    PumpMessages();
    ch.SendByte(sum);
    std::uint8_t answer = NAK;
    for (int read = 0; read < kReadsPerBlock && answer == NAK; ++read)
        ch.ReceiveAck(answer);
    return answer == ACK;
}

}  // namespace

void DownloadFile(TUSBreader& ch, const std::string& path, std::int32_t& result,
                  std::string& text) {
    CheckProgrammer(ch, result, text);
    if (result == MMCnoProg) {
        text = "Tavo not found";
        return;
    }

    const std::string trimmed = TrimBlanks(path);
    if (!IsProjectExtension(ProjectExtension(trimmed))) {
        text = "invalid file name";
        result = invFName;
        return;
    }
    std::error_code error;
    if (!std::filesystem::exists(trimmed, error)) {
        text = "File not found";
        result = invFName;
        return;
    }
    // Read before anything reaches the card, so an unreadable file leaves no file behind there.
    const std::optional<std::vector<std::uint8_t>> file = ReadWholeFile(trimmed);
    if (!file) {
        text = "File not readable";
        result = invFName;
        return;
    }
    const std::string cardName = CardName(trimmed);

    ch.SendCommand(Command::DownloadTimeStamp);
    SendTimeStamp(ch);
    std::uint8_t answer = NAK;
    ch.ReceiveAck(answer);
    if (answer != ACK) {
        text = "communication error";
        result = progComErr;
        return;
    }

    ch.SendCommand(Command::DownloadFile);
    ch.SendShortString(cardName);
    ch.ReceiveAck(answer);
    if (answer == NAK) {
        text = "File exists";
        result = FileExist;
        return;
    }
    ch.ReceiveAck(answer);
    if (answer == NAK) {
        text = "File create failed";
        result = FileErr;
        return;
    }

    // At least one block: an empty file goes as one empty block.
    const std::span<const std::uint8_t> bytes(*file);
    bool accepted = true;
    std::size_t offset = 0;
    do {
        const std::size_t n = std::min(kBlockSize, bytes.size() - offset);
        accepted = SendBlock(ch, bytes.subspan(offset, n));
        offset += n;
    } while (accepted && offset < bytes.size());

    TUSBreader::Pause(kFinalAnswerPause);
    ch.ReceiveAck(answer);
    if (accepted && answer != NAK) {
        text = "ok";
        result = resOk;
    } else {
        text = "filesize mismatch";
        result = FileDwnErr;
    }
}

}  // namespace tavox::protocol
