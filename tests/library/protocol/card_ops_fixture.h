// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the tests of the identification, card-file, download and parameter operations share: one
// searched programmer, scripted answers counted by the packets the library writes, and the
// hostile answers every operation must survive.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "channel_fixture.h"

namespace tavox::test::cardops {

inline constexpr std::uint32_t kSerial = 0x1234ABCD;

// With the `write`-th packet the library writes (counted from the call of Script, from 1), the
// programmer sends these payloads, `delay` later.
struct Step {
    std::size_t write;
    std::vector<Bytes> answers;
    Millis delay{0};
};

// Replaces every answer planned before.
inline void Script(ScriptedProgrammer& programmer, const std::vector<Step>& steps) {
    std::map<std::size_t, Reaction> plan;
    for (const Step& step : steps) {
        std::vector<Bytes> packets;
        for (const Bytes& payload : step.answers)
            packets.push_back(Packet(payload));
        plan[step.write] = Answer(packets, step.delay);
    }
    AnswerByWriteNumber(programmer, std::move(plan));
}

// One-byte answers.
inline std::vector<Bytes> Each(std::initializer_list<std::uint8_t> bytes) {
    std::vector<Bytes> answers;
    for (const std::uint8_t b : bytes)
        answers.push_back({b});
    return answers;
}

inline std::vector<Bytes> Join(std::vector<Bytes> a, const std::vector<Bytes>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The two packets of a short string as the library writes them: length word, then length byte
// and characters.
inline std::vector<Bytes> ShortStringPackets(std::string_view s) {
    const auto n = static_cast<std::uint8_t>(s.size());
    Bytes body{n};
    body.insert(body.end(), s.begin(), s.end());
    return {{static_cast<std::uint8_t>(n + 1), 0}, body};
}

// A name packet of the programmer: length byte and characters.
inline Bytes NamePacket(std::string_view s) {
    Bytes packet{static_cast<std::uint8_t>(s.size())};
    packet.insert(packet.end(), s.begin(), s.end());
    return packet;
}

// Answers every packet the library writes with `count` packets of `size` payload bytes, each
// byte `fill`: no reply may overrun a buffer, whatever its length or content.
inline void Hostile(ScriptedProgrammer& programmer, std::size_t size, std::uint8_t fill,
                    std::size_t count) {
    const Bytes payload(size, fill);
    programmer.SetResponder([payload, count](const Bytes&) {
        return Answer(std::vector<Bytes>(count, Packet(payload)));
    });
}

// Payload sizes and fill bytes of the hostile answers: nothing, one byte, one more than a name
// packet, everything a length byte can claim, more than one read takes.
inline constexpr std::size_t kHostileSizes[] = {0, 1, 65, 255, 512};
inline constexpr std::uint8_t kHostileFills[] = {0x00, 0x06, 0x15, 0xFF};

// A caller's buffer after a call: the text ends within the maximum and nothing lies beyond.
inline bool TextInBounds(const TextBuffer& text) {
    if (std::memchr(text.data, '\0', TAVOX_TEXT_MAX) == nullptr)
        return false;
    for (std::size_t i = TAVOX_TEXT_MAX; i < sizeof text.data; ++i) {
        if (text.data[i] != 'x')
            return false;
    }
    return true;
}

struct Outcome {
    std::int32_t result;
    std::string text;
    Millis took;
};

// One programmer found by the search, serial 1234ABCD, on channel 0.
class OneChannel : public ChannelFixture {
  protected:
    void SetUp() override {
        AddProgrammer(kSerial);
        Search();
    }
    ScriptedProgrammer& Device() { return bus_->At(0); }
    TUSBreader& Ch() { return Channel(0); }

    // A fresh start for the next case of a table: no log and no answers waiting; the answers
    // planned with Script stay.
    void Fresh() {
        Device().ClearLog();
        clock_->SleepFor(Millis{0});
        Ch().FlushQueue();
        start_ = Now();
    }

    // Calls an exported function with the result preset to `preset`, timing it. Plan the
    // answers with Script first.
    Outcome Call(const std::function<void(std::int32_t*, char*)>& call, std::int32_t preset = -7) {
        Fresh();
        std::int32_t result = preset;
        TextBuffer text;
        call(&result, text);
        EXPECT_TRUE(TextInBounds(text));
        return {result, text.str(), Now() - start_};
    }

    std::vector<Bytes> Sent() { return Device().Payloads(); }
    // Times of the packets written, from the start of the last call.
    std::vector<std::int64_t> SentAt() {
        std::vector<std::int64_t> times;
        for (const WrittenPacket& p : Device().Written())
            times.push_back(p.atMs - start_.count());
        return times;
    }

    Millis start_{0};
};

}  // namespace tavox::test::cardops
