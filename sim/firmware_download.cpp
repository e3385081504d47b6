// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A project file from the host: the time stamp, the card name, then 128-byte blocks, each
// with its 8-bit sum, until the file is complete.
#include <chrono>

#include "sim/dos_time.h"
#include "sim/firmware.h"
#include "sim/wire.h"

namespace tavox::sim {
namespace {

// The host sends no file size. A file of this programmer's own format announces its size in
// its header; for any other file a full block followed by this long a silence ends it.
constexpr std::chrono::milliseconds kEndOfFileQuiet{300};

std::int32_t DownloadDay(std::uint16_t dosTime) {
    CivilTime t = LocalTime(std::chrono::system_clock::now());
    t.hour = (dosTime >> 11) % 24;
    t.minute = ((dosTime >> 5) & 0x3F) % 60;
    t.second = ((dosTime & 0x1F) * 2) % 60;
    return DayCountTimes100(t);
}

}  // namespace

Task<> Firmware::TimeStamp() {
    const std::optional<std::uint16_t> low = co_await ReceiveWord();
    if (!low)
        co_return;
    const std::optional<std::uint16_t> high = co_await ReceiveWord();
    if (!high)
        co_return;
    if (state_.config.faults.timeStampRefused) {
        Answer(kNak);
        co_return;
    }
    downloadTime_ = static_cast<std::uint16_t>((*low & 0xFF) | ((*high & 0xFF) << 8));
    Answer(kAck);
}

Task<> Firmware::Download() {
    const std::optional<std::string> name = co_await ReceiveName();
    if (!name)
        co_return;
    if (CardReady() && state_.card.Find(*name) != nullptr) {
        Answer(kNak);  // the card has a file of that name
        co_return;
    }
    Answer(kAck);
    if (!CardReady() || state_.card.Full() || !MemoryCard::ValidName(*name)) {
        Answer(kNak);  // cannot create it
        co_return;
    }
    Answer(kAck);

    Bytes data;
    std::optional<std::uint32_t> announced;
    while (true) {
        std::optional<Bytes> lengthPacket;
        if (data.empty() || announced) {
            lengthPacket = co_await NextPacket();
        } else {
            lengthPacket = co_await NextPacketWithin(kEndOfFileQuiet);
            if (!lengthPacket)
                break;
        }
        const std::size_t n =
            lengthPacket->size() == 1 ? (*lengthPacket)[0] : kDownloadBlockSize + 1;
        Bytes block;
        if (n > 0 && n <= kDownloadBlockSize)
            block = co_await NextPacket();
        const std::optional<std::uint8_t> sum = co_await ReceiveByte();
        const bool sumMatches = sum && *sum == Sum8(block) && !state_.config.faults.checksumErrors;
        if (n > kDownloadBlockSize || block.size() != n || !sumMatches ||
            data.size() + n > kProjectMaxSize) {
            Answer(kBlockRejected);
            Answer(kNak);  // the transfer ends without a file
            co_return;
        }
        data.insert(data.end(), block.begin(), block.end());
        Answer(kAck);
        if (!announced)
            announced = AnnouncedSize(data);
        if (n < kDownloadBlockSize || (announced && data.size() >= *announced))
            break;
    }
    const bool complete = !announced || data.size() == *announced;
    const bool stored =
        complete && state_.card.Add({*name, std::move(data), DownloadDay(downloadTime_), 0});
    Answer(stored ? kAck : kNak);
}

}  // namespace tavox::sim
