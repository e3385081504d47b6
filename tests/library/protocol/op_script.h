// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Scripts for one operation against the scripted programmer, and what to look at afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "channel_fixture.h"

namespace tavox::test {

// The programmer's answers after a number of packets the library writes: `writes` packets more
// (counted from the previous step) and, with the last of them, these answers at once.
struct Step {
    std::size_t writes;
    std::vector<Bytes> answers;
    Millis delay{0};
};

// Replaces whatever was planned before, so that a case never sees answers left from another.
inline void Play(ScriptedProgrammer& programmer, const std::vector<Step>& steps) {
    std::map<std::size_t, Reaction> plan;
    std::size_t at = 0;
    for (const Step& step : steps) {
        at += step.writes;
        std::vector<Bytes> packets;
        for (const Bytes& payload : step.answers)
            packets.push_back(Packet(payload));
        plan[at] = Answer(packets, step.delay);
    }
    AnswerByWriteNumber(programmer, std::move(plan));
}

// Answer lengths and contents a hostile programmer sends at every step. An answer of 0 bytes
// never reaches the queue; 512 is more than one read can carry.
inline constexpr std::size_t kHostileLengths[] = {0, 1, 65, 255, 512};
inline constexpr std::uint8_t kHostileFills[] = {0x00, ACK, CR, NAK, 0xFF};

// Answers every packet the library writes with one packet of `length` bytes of `fill`.
inline void AnswerEveryWrite(ScriptedProgrammer& programmer, std::size_t length,
                             std::uint8_t fill) {
    programmer.SetResponder(
        [length, fill](const Bytes&) { return Answer({Packet(Bytes(length, fill))}); });
}

// Times of the packets written, relative to `start`, in milliseconds.
inline std::vector<std::int64_t> WriteTimes(const ScriptedProgrammer& programmer, Millis start) {
    std::vector<std::int64_t> times;
    for (const WrittenPacket& p : programmer.Written())
        times.push_back(p.atMs - start.count());
    return times;
}

// A fixture with one programmer found by the search, as every protocol test starts.
class OneProgrammer : public ChannelFixture {
  protected:
    void SetUp() override {
        AddProgrammer();
        Search();
    }
    ScriptedProgrammer& Device() { return bus_->At(0); }
    TUSBreader& Ch() { return Channel(0); }
    // Lets every packet the programmer has sent so far reach the channel's queue.
    void Settle() { clock_->SleepFor(Millis{0}); }
    std::size_t Queued() { return Ch().PendingPackets(); }
};

}  // namespace tavox::test
