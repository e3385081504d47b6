// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The presence probe: which call a project's supply asks for, how its answers read, and the
// probe through the C interface on a virtual programmer whose board comes and goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "end_to_end_fixture.h"
#include "presence_probe.h"
#include "sim/board_hook.h"

namespace tavox::unattended {
namespace {

// A parameter text as the library writes it, up to its last line "Target powered by".
std::string ParameterText(const std::string& poweredBy) {
    return "Demo 328P\r\n2026.Dec.14\r\n2026.Dec.14\r\nATmega328P\r\n16 MHz\r\n7822 bytes\r\n"
           "190 bytes\r\nnone\r\nno\r\nSPI\r\nnone\r\n" +
           poweredBy;
}

TEST(TargetSupplyOf, ReadsTheTargetPoweredByLine) {
    EXPECT_EQ(TargetSupplyOf(ParameterText("Target itself\r\n")), TargetSupply::Itself);
    EXPECT_EQ(TargetSupplyOf(ParameterText("Tavo  3.30V  max 30mA\r\n")), TargetSupply::Programmer);
    EXPECT_EQ(TargetSupplyOf(ParameterText("Target itself")), TargetSupply::Itself)
        << "last line, no CR LF";
    EXPECT_EQ(TargetSupplyOf(""), std::nullopt);
    EXPECT_EQ(TargetSupplyOf(ParameterText("Target itselfish\r\n")), std::nullopt);
}

TEST(ProbeAnswers, ReadAsPresentAbsentUnknownOrChannelOut) {
    struct Case {
        bool supply;  // GetTargVolt, else GetFuses
        std::int32_t result;
        std::int32_t voltage;
        Presence presence;
        bool lost;
    };
    for (const Case& c : {
             Case{true, resOk, 330, Presence::Present, false},
             Case{true, resOk, 150, Presence::Present, false},
             Case{true, resOk, 0, Presence::Absent, false},
             Case{true, resOk, 49, Presence::Absent, false},
             Case{true, resOk, 100, Presence::Unknown, false},  // ramping, or half in
             Case{true, noProg, 0, Presence::Unknown, true},
             Case{true, progBusy, 0, Presence::Unknown, false},
             Case{false, resOk, 0, Presence::Present, false},
             Case{false, SignatureErr, 0, Presence::Present, false},  // a wrong part is a board
             Case{false, ProtectedErr, 0, Presence::Present, false},
             Case{false, PwrDownErr, 0, Presence::Absent, false},
             Case{false, progTimeOutErr, 0, Presence::Absent, false},  // nothing answers
             Case{false, FileNotFound, 0, Presence::Unknown, true},    // no project open
             Case{false, MMCmissing, 0, Presence::Unknown, true},
         }) {
        const ProbeRead read = c.supply ? ReadSupplyAnswer(c.result, c.voltage, "")
                                        : ReadSignatureAnswer(c.result, "");
        EXPECT_EQ(read.presence, c.presence) << (c.supply ? "voltage " : "signature ")
                                             << TPrgResultName(c.result) << " " << c.voltage;
        EXPECT_EQ(read.programmerLost, c.lost) << TPrgResultName(c.result);
    }
}

TEST(CycleEnds, ReadAsPassedFailedOrChannelOut) {
    EXPECT_EQ(ReadCycleEnd(progDone, "operation successful").kind, CycleEnd::Kind::Passed);
    for (const std::int32_t failed : {PwrDownErr, progTimeOutErr, VerifyErr, SignatureErr,
                                      NotEmptyErr, limitExc, ProtectedErr}) {
        EXPECT_EQ(ReadCycleEnd(failed, "").kind, CycleEnd::Kind::Failed) << failed;
    }
    for (const std::int32_t lost : {noProg, FileErr, MMCnoMedia}) {
        EXPECT_EQ(ReadCycleEnd(lost, "").kind, CycleEnd::Kind::ChannelLost) << lost;
    }
}

// The probe through the library on a virtual programmer; the board goes in and out on demand.
class ProbeOnProgrammer : public sim::test::EndToEnd {
  protected:
    static constexpr std::uint32_t kSerial = 0x00000001;
    void Open(const char* project) {
        UseBench(R"([{"serial":1}])");
        ASSERT_EQ(Call([&](auto r, auto t) { OpenAfile(0, project, r, t); }).result, resOk);
    }
};

TEST_F(ProbeOnProgrammer, ASelfSuppliedTargetShowsThroughItsVoltage) {
    Open("Demo328P.PACK");
    EXPECT_EQ(ProbeSocket(0, TargetSupply::Itself).presence, Presence::Present);
    ASSERT_TRUE(sim::SetBoardPresent(kSerial, false));
    EXPECT_EQ(ProbeSocket(0, TargetSupply::Itself).presence, Presence::Absent);
    ASSERT_TRUE(sim::SetBoardPresent(kSerial, true));
    EXPECT_EQ(ProbeSocket(0, TargetSupply::Itself).presence, Presence::Present);
}

TEST_F(ProbeOnProgrammer, AProgrammerSuppliedTargetShowsThroughItsSignatureRead) {
    Open("DemoX128.PACK");
    EXPECT_EQ(ProbeSocket(0, TargetSupply::Programmer).presence, Presence::Present);
    ASSERT_TRUE(sim::SetBoardPresent(kSerial, false));
    EXPECT_EQ(ProbeSocket(0, TargetSupply::Itself).presence, Presence::Present)
        << "the programmer's own supply is on the socket: the voltage cannot tell";
    const ProbeRead read = ProbeSocket(0, TargetSupply::Programmer);
    EXPECT_EQ(read.presence, Presence::Absent);
    EXPECT_EQ(read.result, progTimeOutErr);
    EXPECT_FALSE(read.programmerLost);
}

// An armed socket is often empty when its project is opened: the open reports the empty socket,
// and the project is open all the same, so the lock-bit read finds it.
TEST_F(ProbeOnProgrammer, AProjectOpenedOnAnEmptySocketIsReadOnUntilABoardComes) {
    UseBench(R"([{"serial":1,"board":{"present":false}}])");
    EXPECT_NE(Call([&](auto r, auto t) { OpenAfile(0, "DemoX128.PACK", r, t); }).result, resNone);
    EXPECT_EQ(ProbeSocket(0, TargetSupply::Programmer).presence, Presence::Absent);
    ASSERT_TRUE(sim::SetBoardPresent(kSerial, true));
    const ProbeRead read = ProbeSocket(0, TargetSupply::Programmer);
    EXPECT_EQ(read.presence, Presence::Present) << TPrgResultName(read.result) << " " << read.text;
    EXPECT_FALSE(read.programmerLost);
}

TEST_F(ProbeOnProgrammer, AProgrammerThatIsGoneTakesTheChannelOut) {
    for (const TargetSupply supply : {TargetSupply::Itself, TargetSupply::Programmer}) {
        SCOPED_TRACE(supply == TargetSupply::Itself ? "voltage" : "signature read");
        UseBench(R"([{"serial":1,"unplug_at_ms":4000}])");
        ASSERT_EQ(Call([&](auto r, auto t) { OpenAfile(0, "Demo328P.PACK", r, t); }).result, resOk);
        clock_->SleepFor(Millis{4000});
        const ProbeRead read = ProbeSocket(0, supply);
        EXPECT_NE(read.presence, Presence::Present);
        EXPECT_TRUE(read.programmerLost) << TPrgResultName(read.result) << " " << read.text;
        // The programmer is named as the reason, not a file it no longer answers about.
        EXPECT_EQ(read.result, progTimeOutErr) << read.text;
        EXPECT_EQ(read.text, "communication error");
    }
}

// A host that logs every library call sees each call a probe makes, in order, with its answer.
TEST_F(ProbeOnProgrammer, EveryCallOfAProbeIsSeen) {
    std::vector<std::string> calls;
    const ProbeCallSeen seen = [&](std::string_view function, std::int32_t result,
                                   std::string_view) {
        calls.push_back(std::string(function) + " " + TPrgResultName(result));
    };
    Open("Demo328P.PACK");
    ProbeSocket(0, TargetSupply::Itself, seen);
    EXPECT_EQ(calls, (std::vector<std::string>{"GetTargVolt resOk"}));
    ASSERT_TRUE(sim::SetBoardPresent(kSerial, false));
    calls.clear();
    ProbeSocket(0, TargetSupply::Itself, seen);
    EXPECT_EQ(calls, (std::vector<std::string>{"GetTargVolt resOk", "GetFileState resOk"}))
        << "0 V: is the project still open?";
    calls.clear();
    ProbeSocket(0, TargetSupply::Programmer, seen);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].starts_with("GetFuses ")) << calls[0];
    ASSERT_EQ(Call([](auto r, auto t) { CloseAfile(0, r, t); }).text, "file closed");
    calls.clear();
    ProbeSocket(0, TargetSupply::Itself, seen);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_TRUE(calls[1].starts_with("GetFileState ")) << calls[1];
    EXPECT_TRUE(calls[2].starts_with("GetProgStatus ")) << "the loss is named: " << calls[2];
}

TEST_F(ProbeOnProgrammer, AProjectClosedUnderTheProbeTakesTheChannelOutWithItsOwnReason) {
    Open("Demo328P.PACK");
    ASSERT_TRUE(sim::SetBoardPresent(kSerial, false));
    ASSERT_EQ(Call([](auto r, auto t) { CloseAfile(0, r, t); }).text, "file closed");
    const ProbeRead read = ProbeSocket(0, TargetSupply::Itself);
    EXPECT_TRUE(read.programmerLost);
    EXPECT_EQ(read.text, "file closed");
}

// An armed channel probes every 250 ms. Of its empty reads only the first after another read,
// and then one every five seconds, ask the programmer whether it still holds the project; a
// programmer pulled from an empty socket is out within that time.
TEST_F(ProbeOnProgrammer,
       AnEmptySocketAsksItsProgrammerOnItsFirstEmptyReadAndThenEveryFiveSeconds) {
    UseBench(R"([{"serial":1,"unplug_at_ms":7100}])");
    ASSERT_EQ(Call([&](auto r, auto t) { OpenAfile(0, "Demo328P.PACK", r, t); }).result, resOk);
    ProgrammerCheck check;
    std::vector<int> checkedAt;  // ms of the probes that asked the programmer
    int lostAt = -1;
    const auto probe = [&](int at) {
        const bool due = check.Due(Millis{at});
        bool asked = false;
        const ProbeRead read = ProbeSocket(
            0, TargetSupply::Itself,
            [&](std::string_view function, std::int32_t, std::string_view) {
                asked = asked || function == "GetFileState";
            },
            due);
        EXPECT_TRUE(due || !asked) << at;
        check.Read(read, due, Millis{at});
        if (asked)
            checkedAt.push_back(at);
        if (read.programmerLost && lostAt < 0)
            lostAt = at;
    };
    int at = 0;
    for (; at < 1000; at += 250) {
        probe(at);  // a board in: nothing to ask
        clock_->SleepFor(Millis{250});
    }
    ASSERT_TRUE(sim::SetBoardPresent(kSerial, false));
    for (; at < 20000 && lostAt < 0; at += 250) {
        probe(at);
        clock_->SleepFor(Millis{250});
    }
    EXPECT_EQ(checkedAt, (std::vector<int>{1000, 6000, 11000}));
    EXPECT_EQ(lostAt, 11000) << "pulled at 7100 ms, out at the next check";
}

}  // namespace
}  // namespace tavox::unattended
