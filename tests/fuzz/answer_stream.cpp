// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "answer_stream.h"

#include <algorithm>

namespace tavox::fuzz {
namespace {

// Converts between programmer answers and the byte layout of a fuzz input. ReadAnswer takes a head
// byte and then lets ReadPacket take each packet it announces; WriteAnswer builds the head from
// the packet sizes and appends the packets through WritePacket. Both sides must agree on the head
// bits, because nothing else marks where an answer ends.
std::vector<std::uint8_t> ReadPacket(InputStream& in, bool long_) {
    std::size_t length = in.Byte();
    if (long_)
        length = std::min(length + 256, kMaxAnswer);
    std::vector<std::uint8_t> packet(length);
    for (std::uint8_t& b : packet)
        b = in.Byte();
    return packet;
}

void WritePacket(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& packet) {
    out.push_back(
        static_cast<std::uint8_t>(packet.size() >= 256 ? packet.size() - 256 : packet.size()));
    out.insert(out.end(), packet.begin(), packet.end());
}

}  // namespace

Answer ReadAnswer(InputStream& in) {
    Answer answer;
    if (in.Empty())
        return answer;
    const std::uint8_t head = in.Byte();
    answer.present = (head & 1) != 0;
    if (!answer.present)
        return answer;
    // The mask keeps the index within the four buckets: head 0x05 gives (5 >> 1) & 3 = 2, so 100
    // ms.
    answer.delay = kDelayBuckets[(head >> 1) & 3];
    const bool long_ = (head & 0x10) != 0;
    answer.packets.push_back(ReadPacket(in, long_));
    if ((head & 0x08) != 0)
        answer.packets.push_back(ReadPacket(in, false));
    return answer;
}

void WriteAnswer(std::vector<std::uint8_t>& out,
                 const std::vector<std::vector<std::uint8_t>>& packets) {
    if (packets.empty()) {
        // Silence needs its own head byte, or the reader would take the next call's first byte as
        // this answer.
        out.push_back(0);
        return;
    }
    // Real answers come at once; a third packet and more are left out of a seed.
    const std::vector<std::uint8_t>& first = packets[0];
    const bool long_ = first.size() >= 256;
    std::uint8_t head = 1;
    if (long_)
        head |= 0x10;
    // Bit 4 covers the first packet only, so a second one of 256 bytes or more cannot be expressed
    // and is left out.
    const bool second = packets.size() > 1 && packets[1].size() < 256;
    if (second)
        head |= 0x08;
    out.push_back(head);
    WritePacket(out, std::vector<std::uint8_t>(
                         first.begin(), first.begin() + static_cast<std::ptrdiff_t>(
                                                            std::min(first.size(), kMaxAnswer))));
    if (second)
        WritePacket(out, packets[1]);
}

}  // namespace tavox::fuzz
