// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// One channel: a Tavox programmer found on the bus, its device, its reader thread, its packet
// queue, the send and receive primitives and the state the operations keep.
//
// Every method but the reader thread's body runs on the caller's thread; the calls of one channel
// come from one thread.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "api/result_codes.h"
#include "channels/device_slot.h"
#include "channels/msg_queue.h"
#include "usb/device.h"

namespace tavox {

class TUSBRdrLst;

inline constexpr std::uint8_t ACK = 0x06;
inline constexpr std::uint8_t NAK = 0x15;
inline constexpr std::uint8_t CR = 0x0D;

inline constexpr Millis kDefaultReplyTimeout{2000};
inline constexpr Millis kWriteTimeout{2000};
inline constexpr std::size_t kIdentRecordSize = 41;
inline constexpr std::size_t kSendBufferSize = 128;
// The longest payload one packet carries: a 521-byte packet buffer less the length word.
inline constexpr std::size_t kMaxPayload = 519;
inline constexpr std::size_t kMaxShortString = 64;
inline constexpr std::size_t kBlockAnswerSize = 65;

// What a cycle the programmer runs is doing; decides how a status byte reads.
enum CycleKinds : std::uint8_t { kNoCycle = 0, kProgramming = 1, kVerifying = 2 };

class TUSBreader {
  public:
    TUSBreader(TUSBRdrLst* owner, std::shared_ptr<usb::Bus> bus);
    ~TUSBreader();  // stops the reader thread, waits for it, closes the device
    TUSBreader(const TUSBreader&) = delete;
    TUSBreader& operator=(const TUSBreader&) = delete;

    // --- device (open, close, reset) ---
    bool OpenDevice(int index);
    void CloseDevice();
    bool ResetDevice();
    bool IsOpen() const { return device_.IsOpen(); }

    // --- reader thread ---
    // Asks the reader thread to end and ends its pending read; Join() waits for it.
    void StopReader();
    void Join();

    // Takes the channel out of service for good, from any thread: stops the reader thread,
    // closes and releases the device and ends every wait for an answer. A call still running
    // on the channel goes on to its no-answer outcome at once; its fields stay untouched.
    void Retire();
    bool Retired() const { return retired_.load(); }

    // True once a transfer found the device gone (unplugged). Nothing can answer any more, so
    // every wait for an answer ends at once; the channel stays so until the next search.
    bool DeviceGone() const { return gone_.load(std::memory_order_acquire); }

    void SetReplyTimeout(Millis timeout) { ReplyTimeout = timeout; }

    // --- send primitives: one packet each (SendShortString two); true when all was written ---
    void FlushQueue();
    bool SendFrame(const std::uint8_t* buffer, std::size_t n);
    bool SendByte(std::uint8_t b);
    bool SendCommand(std::uint8_t group, std::uint8_t letter);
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
    Millis RequestTimeout = kDefaultReplyTimeout;
    std::array<std::uint8_t, kSendBufferSize> SendBuffer{};
    std::uint32_t SendCount = 0;
    std::array<std::uint8_t, kIdentRecordSize> IdentRecord{};
    int DeviceIndex = -1;
    std::uint32_t LastError = 0;
    std::uint32_t WrittenCount = 0;

    TMsgQueue& Queue() { return queue_; }

  private:
    void ReaderLoop(std::stop_token stop);
    bool WriteChunk(const std::uint8_t* bytes, std::size_t count);
    void PutPacket(const std::uint8_t* bytes, std::size_t n) noexcept;
    void MarkGone() noexcept;
    // Rests the reader thread; a stop request, or an opened device when `untilOpen`, ends it.
    void Rest(const std::stop_token& stop, Millis duration, bool untilOpen);

    [[maybe_unused]] TUSBRdrLst* owner_;  // the list that made the channel
    std::shared_ptr<usb::Bus> bus_;
    TMsgQueue queue_;
    DeviceSlot device_;
    std::atomic<bool> retired_{false};
    std::atomic<bool> gone_{false};

    std::mutex stopMutex_;
    std::condition_variable_any stopSignal_;
    std::atomic<bool> opened_{false};
    std::jthread reader_;
};

}  // namespace tavox
