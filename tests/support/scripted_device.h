// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A scripted programmer for protocol tests: it records every packet the library writes, byte for
// byte and with the (virtual) time it was written, and answers from a script.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "usb/device.h"
#include "usb/packet_pipe.h"

namespace tavox::test {

using Bytes = std::vector<std::uint8_t>;

// A packet as the programmer sends it: two header bytes the library skips, then the payload.
Bytes Packet(const Bytes& payload);
// The identification answer of a Tavox programmer.
Bytes IdentRecord(const std::string& product, std::uint32_t serial, bool firmwareLost = false,
                  std::size_t size = 41);

struct WrittenPacket {
    Bytes payload;      // without the two length bytes
    Bytes raw;          // as written, length bytes included
    std::int64_t atMs;  // clock time of the write
};

struct ControlRequest {
    std::uint8_t requestType, request;
    std::uint16_t value, index;
};

// What the device does when the library writes a packet.
struct Reaction {
    std::vector<Bytes> packets;  // raw packets to send back (use Packet() for payloads)
    Millis delay{0};             // after this long
    bool failWrite = false;      // the write itself fails
    bool hangWrite = false;      // the write never completes (times out)
};

inline Reaction FailingWrite() {
    Reaction r;
    r.failWrite = true;
    return r;
}
inline Reaction HangingWrite() {
    Reaction r;
    r.hangWrite = true;
    return r;
}
inline Reaction Answer(std::vector<Bytes> packets, Millis delay = Millis{0}) {
    Reaction r;
    r.packets = std::move(packets);
    r.delay = delay;
    return r;
}

class ScriptedProgrammer {
  public:
    // Answers queued for the next writes, one reaction per written packet, in order. A write
    // with no reaction left gets no answer.
    void OnNextWrite(Reaction reaction);
    void OnNextWrites(std::size_t count, const Reaction& reaction);
    // Answers the next write with one packet carrying `payload`.
    void Reply(const Bytes& payload) { OnNextWrite({{Packet(payload)}}); }
    // Skips the next `count` writes without answer.
    void Silent(std::size_t count = 1) { OnNextWrites(count, {}); }

    // A computed answer: called for writes that find no queued reaction.
    void SetResponder(std::function<Reaction(const Bytes& payload)> responder);

    // Sends a raw packet now, unasked (status bytes of a running cycle).
    void Send(const Bytes& raw);

    bool openFails = false;
    std::uint32_t openError = 0;

    std::vector<WrittenPacket> Written() const;
    std::vector<Bytes> Payloads() const;
    std::vector<ControlRequest> Controls() const;
    int Opens() const;
    void ClearLog();
    bool IsOpen() const;

    // Unplugs the programmer: every read and write fails from now on.
    void Unplug();

  private:
    friend class ScriptedBus;
    friend class ScriptedHandle;
    usb::IoResult HandleWrite(std::span<const std::uint8_t> data, Millis timeout);
    usb::IoResult HandleControl(const ControlRequest& request);
    void Deliver(std::vector<Bytes> packets, Millis delay);

    mutable std::mutex mutex_;
    std::deque<Reaction> script_;
    std::function<Reaction(const Bytes&)> responder_;
    std::vector<WrittenPacket> written_;
    std::vector<ControlRequest> controls_;
    std::shared_ptr<usb::PacketPipe> pipe_;  // of the open handle, if any
    int opens_ = 0;
    bool unplugged_ = false;
};

// Answers the packets the library writes by their number, counted from 1 from this call on; a
// packet without an entry gets no answer. Replaces every answer planned before, so that a case
// never sees answers left from another.
void AnswerByWriteNumber(ScriptedProgrammer& programmer, std::map<std::size_t, Reaction> plan);

// A bus of scripted programmers at device indexes 0, 1, ...
class ScriptedBus final : public usb::Bus {
  public:
    ScriptedProgrammer& Add();
    ScriptedProgrammer& At(std::size_t index) { return *programmers_.at(index); }

    usb::OpenResult Open(int index) override;
    void SetEventHandler(std::function<void(usb::BusEvent)> handler) override;
    void Raise(usb::BusEvent event);

  private:
    std::vector<std::unique_ptr<ScriptedProgrammer>> programmers_;
    std::mutex handlerMutex_;
    std::function<void(usb::BusEvent)> handler_;
};

}  // namespace tavox::test
