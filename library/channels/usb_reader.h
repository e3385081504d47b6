// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// One channel as the operations see it: a Tavox programmer found on the bus, the send and receive
// primitives with their packet framing, and the state the operations keep. Its device, reader
// thread and packet queue are the transport's (channels/channel_transport.h).
//
// Every method runs on the caller's thread, and the calls of one channel come from one thread;
// Retire, Retired and DeviceGone may come from any thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api/tavoxlink.h"
#include "channels/channel_transport.h"
#include "channels/commands.h"
#include "usb/device.h"

namespace tavox {

inline constexpr Millis kDefaultReplyTimeout{2000};
inline constexpr Millis kWriteTimeout{2000};
inline constexpr Millis kRequestTimeout{2000};
inline constexpr std::size_t kIdentRecordSize = 41;
// The longest payload one packet carries: a 521-byte packet buffer less the length word.
inline constexpr std::size_t kMaxPayload = 519;
inline constexpr std::size_t kMaxShortString = 64;
inline constexpr std::size_t kBlockAnswerSize = 65;

// What a cycle the programmer runs is doing; decides how a status byte reads.
enum CycleKinds : std::uint8_t { kNoCycle = 0, kProgramming = 1, kVerifying = 2 };

class TUSBreader {
  public:
    explicit TUSBreader(std::shared_ptr<usb::Bus> bus);
    ~TUSBreader() = default;  // the transport stops the reader thread and closes the device
    TUSBreader(const TUSBreader&) = delete;
    TUSBreader& operator=(const TUSBreader&) = delete;

    // --- device (open, close, reset) ---
    bool OpenDevice(int index);
    void CloseDevice();
    bool ResetDevice();
    bool IsOpen() const { return transport_.IsOpen(); }

    // --- reader thread ---
    // Asks the reader thread to end and ends its pending read; Join() waits for it.
    void StopReader() { transport_.StopReader(); }
    void Join() { transport_.Join(); }

    // Takes the channel out of service for good, from any thread: stops the reader thread,
    // closes and releases the device and ends every wait for an answer. A call still running
    // on the channel goes on to its no-answer outcome at once; its fields stay untouched.
    void Retire() { transport_.Retire(); }
    bool Retired() const { return transport_.Retired(); }

    // True once a transfer found the device gone (unplugged). Nothing can answer any more, so
    // every wait for an answer ends at once; the channel stays so until the next search.
    bool DeviceGone() const { return transport_.DeviceGone(); }

    void SetReplyTimeout(Millis timeout) { ReplyTimeout = timeout; }

    // --- send primitives: one packet each (SendShortString and SendFileCommand two); true when
    // all was written ---
    void FlushQueue() { transport_.DiscardPackets(); }
    bool SendFrame(const std::uint8_t* buffer, std::size_t n);
    bool SendByte(std::uint8_t b);
    bool SendCommand(Command command);
    // Command::FileCommand, then the sub-command.
    bool SendFileCommand(FileCommand command);
    bool SendBlockCommand(BlockCommand command) { return SendByte(WireByte(command)); }
    bool SendWord(std::uint16_t w);
    bool SendLong(std::uint32_t x);
    bool SendShortString(std::string_view s);

    // --- receive primitives: each consumes at most one packet ---
    // Takes at most n payload bytes of the next packet, waiting up to ReplyTimeout; n becomes
    // the number taken.
    bool ReceiveFrame(std::uint8_t* buffer, std::uint16_t& n);
    // The first payload byte of the next packet; NAK with NoReply set when nothing came.
    bool ReceiveAck(std::uint8_t& b);
    // Zeroes 65 bytes of `buffer` (which must hold them) and takes up to 65 bytes.
    bool ReceiveBlock(std::uint8_t* buffer);
    // True only when exactly two bytes came; the first is the low byte.
    bool ReceiveWord(std::uint16_t& w);
    // Packets received and not taken yet.
    std::size_t PendingPackets() const { return transport_.PendingPackets(); }

    // A pause between two packets of a command.
    static void Pause(Millis duration);

    // --- identification ---
    std::uint32_t SerialNumber() const;
    bool FirmwareLost() const { return IdentRecord[39] != 0; }
    std::string SerialText() const;

    // --- state kept for the operations ---
    std::atomic<bool> Busy{false};
    std::uint8_t StatusCode = noProg;
    std::string StatusText;
    std::uint8_t CycleKind = kNoCycle;
    bool NoReply = false;
    std::uint8_t LastStatusByte = 0;
    std::uint8_t ProtectionByte = 0;
    Millis ReplyTimeout = kDefaultReplyTimeout;
    std::array<std::uint8_t, kIdentRecordSize> IdentRecord{};
    std::uint32_t LastError = 0;

  private:
    // One bulk write; the number of bytes the device took, none when the write failed.
    std::optional<std::size_t> WriteChunk(const std::uint8_t* bytes, std::size_t count);

    ChannelTransport transport_;
};

}  // namespace tavox
