// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "channels/usb_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tavox {

TUSBreader::TUSBreader(std::shared_ptr<usb::Bus> bus) : transport_(std::move(bus)) {}

// ---------------------------------------------------------------- device

bool TUSBreader::OpenDevice(int index) {
    // Opening a channel that is already open closes it and fails. The caller has to call again to
    // get the device.
    if (transport_.IsOpen()) {
        CloseDevice();
        return false;
    }
    StatusCode = noProg;
    CycleKind = kNoCycle;
    if (const std::optional<std::uint32_t> error = transport_.Open(index)) {
        LastError = *error;
        CloseDevice();
        return false;
    }
    StatusCode = progFound;
    // Packets queued before this opening would otherwise be taken as answers to the first command.
    FlushQueue();
    return true;
}

// LastError and CycleKind keep their values, so the cause of a failed open can still be read
// afterwards.
void TUSBreader::CloseDevice() {
    transport_.Close();
    StatusCode = noProg;
    Busy = false;
}

bool TUSBreader::ResetDevice() {
    const std::optional<usb::IoResult> r = transport_.Reset(kRequestTimeout);
    if (!r)
        return false;
    if (!r->ok())
        LastError = r->error;
    return r->ok();
}

// ---------------------------------------------------------------- send primitives

std::optional<std::size_t> TUSBreader::WriteChunk(const std::uint8_t* bytes, std::size_t count) {
    const std::optional<usb::IoResult> r = transport_.Write(bytes, count, kWriteTimeout);
    if (!r)
        return std::nullopt;
    if (!r->ok()) {
        LastError = r->error;
        return std::nullopt;
    }
    return r->bytes;
}

// Puts the payload length in front as a word, low byte first: 519 bytes start with 07 02. An empty
// payload counts as sent even on a closed channel, and nothing goes out.
bool TUSBreader::SendFrame(const std::uint8_t* buffer, std::size_t n) {
    if (n == 0)
        return true;
    if (!transport_.IsOpen() || n > kMaxPayload)
        return false;
    std::array<std::uint8_t, kMaxPayload + 2> packet{};
    packet[0] = static_cast<std::uint8_t>(n & 0xFF);
    packet[1] = static_cast<std::uint8_t>(n >> 8);
    std::memcpy(packet.data() + 2, buffer, n);
    std::size_t done = 0;
    const std::size_t total = n + 2;
    // The device may take a packet in pieces. If it takes 512 of 521 bytes, the next write starts
    // at offset 512 with the remaining 9.
    while (done < total) {
        const std::optional<std::size_t> written = WriteChunk(packet.data() + done, total - done);
        if (!written)
            return false;
        if (*written == 0)
            return false;  // a device that takes nothing would loop forever
        // The clamp keeps done from passing total, where the unsigned total - done would wrap
        // round.
        done += std::min(*written, total - done);
    }
    return true;
}

bool TUSBreader::SendByte(std::uint8_t b) {
    return SendFrame(&b, 1);
}

bool TUSBreader::SendCommand(Command command) {
    const std::uint8_t payload[2] = {WireByte(GroupOf(command)), WireByte(command)};
    return SendFrame(payload, 2);
}

bool TUSBreader::SendFileCommand(FileCommand command) {
    // The sub-command goes even when the command packet failed, as it always has.
    const bool sent = SendCommand(Command::FileCommand);
    // The send stands left of the && because on the right a failed command packet would skip it.
    return SendByte(WireByte(command)) && sent;
}

bool TUSBreader::SendWord(std::uint16_t w) {
    const std::uint8_t payload[2] = {static_cast<std::uint8_t>(w & 0xFF),
                                     static_cast<std::uint8_t>(w >> 8)};
    return SendFrame(payload, 2);
}

bool TUSBreader::SendLong(std::uint32_t x) {
    // Low byte first, as in SendWord: 0x00010200 goes out as 00 02 01 00.
    const std::uint8_t payload[4] = {
        static_cast<std::uint8_t>(x & 0xFF), static_cast<std::uint8_t>((x >> 8) & 0xFF),
        static_cast<std::uint8_t>((x >> 16) & 0xFF), static_cast<std::uint8_t>(x >> 24)};
    return SendFrame(payload, 4);
}

bool TUSBreader::SendShortString(std::string_view s) {
    // Longer strings are cut to 64 characters without an error.
    const std::size_t m = std::min(s.size(), kMaxShortString);
    // The first packet announces the size of the second, length byte included. For "*.*" that is
    // the word 4, then the bytes 3, '*', '.', '*'.
    if (!SendWord(static_cast<std::uint16_t>(m + 1)))
        return false;
    std::array<std::uint8_t, kMaxShortString + 1> payload{};
    payload[0] = static_cast<std::uint8_t>(m);
    std::memcpy(payload.data() + 1, s.data(), m);
    return SendFrame(payload.data(), m + 1);
}

// ---------------------------------------------------------------- receive primitives

bool TUSBreader::ReceiveFrame(std::uint8_t* buffer, std::uint16_t& n) {
    std::size_t max = n;
    // A packet already queued is taken without waiting and gives true whatever its size, so
    // callers that need a certain number of bytes check n as well.
    if (transport_.PendingPackets() > 0) {
        transport_.TakePacket(buffer, max);
        n = static_cast<std::uint16_t>(max);
        return true;
    }
    if (!transport_.WaitForPacket(ReplyTimeout)) {
        n = 0;
        return false;
    }
    transport_.TakePacket(buffer, max);
    n = static_cast<std::uint16_t>(max);
    return n > 0;
}

bool TUSBreader::ReceiveAck(std::uint8_t& b) {
    NoReply = false;
    // Callers that look at b alone read silence as a refusal. NoReply is what tells a missing
    // answer from a NAK the programmer sent.
    b = NAK;
    std::uint16_t n = 1;
    if (ReceiveFrame(&b, n))
        return n > 0;
    b = NAK;
    NoReply = true;
    return false;
}

bool TUSBreader::ReceiveBlock(std::uint8_t* buffer) {
    // Clearing the whole buffer makes the bytes a short answer does not fill read as zero.
    std::memset(buffer, 0, kBlockAnswerSize);
    std::uint16_t n = kBlockAnswerSize;
    return ReceiveFrame(buffer, n);
}

bool TUSBreader::ReceiveWord(std::uint16_t& w) {
    // Seeded with the old value because a time-out leaves the bytes untouched, and w then comes
    // back unchanged.
    std::uint8_t bytes[2] = {static_cast<std::uint8_t>(w & 0xFF),
                             static_cast<std::uint8_t>(w >> 8)};
    std::uint16_t n = 2;
    const bool ok = ReceiveFrame(bytes, n);
    w = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    return ok && n == 2;
}

void TUSBreader::Pause(Millis duration) {
    ActiveClock().SleepFor(duration);
}

// ---------------------------------------------------------------- identification

std::uint32_t TUSBreader::SerialNumber() const {
    // Bytes 27 to 30 hold the number, low byte first: 78 56 34 12 gives 0x12345678. Each byte is
    // widened before its shift, so a top byte of 0x80 or more does not overflow a signed int. The
    // record is all zeros until an identification fills it, which gives 0.
    return static_cast<std::uint32_t>(IdentRecord[27]) |
           (static_cast<std::uint32_t>(IdentRecord[28]) << 8) |
           (static_cast<std::uint32_t>(IdentRecord[29]) << 16) |
           (static_cast<std::uint32_t>(IdentRecord[30]) << 24);
}

std::string TUSBreader::SerialText() const {
    const std::uint32_t serial = SerialNumber();
    if (serial == 0)
        return {};
    // Eight digits and the terminator. Leading zeros are kept, so 0x1A2B becomes "00001A2B".
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", serial);
    return digits;
}

}  // namespace tavox
