// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A programmer unplugged while it works: the status poll stops reporting its last phase, and no
// call waits for answers that cannot come. A programmer that is only silent keeps its status.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "op_script.h"
#include "ordinal_calls.h"

namespace tavox::test {
namespace {

struct Outcome {
    std::int32_t result = -7;
    std::string text;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << o.result << " \"" << o.text << "\"";
}

// Two programmers: channel 0 the one that goes, channel 1 one that only falls silent.
class GoneDevice : public ChannelFixture {
  protected:
    void SetUp() override {
        AddProgrammer(0x00C0FFEE);
        AddProgrammer(0x00C0FFEF);
        Search();
    }
    ScriptedProgrammer& Device() { return bus_->At(0); }
    TUSBreader& Ch() { return Channel(0); }
    void Settle() { clock_->SleepFor(Millis{0}); }
    // The reader thread learns of the unplug on its own schedule, outside the virtual clock.
    void Unplug() {
        Device().Unplug();
        for (int i = 0; i < 5000 && !Ch().DeviceGone(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(Ch().DeviceGone());
    }

    Outcome Poll(int channel = 0) {
        Outcome o;
        TextBuffer text;
        GetProgStatus(channel, &o.result, text);
        o.text = text.str();
        return o;
    }
    void StartProgramming() {
        Play(Device(), {{2, {{ACK}}}});
        std::int32_t result = -7;
        TextBuffer text;
        ProgDevice(0, &result, text);
        ASSERT_EQ(result, resOk);
    }
    void Queue(std::uint8_t b) {
        Device().Send(Packet({b}));
        Settle();
    }
};

TEST_F(GoneDevice, UnpluggedMidCycleThePollReadsWhatCameThenACommunicationError) {
    StartProgramming();
    EXPECT_EQ(Device().Payloads(), (std::vector<Bytes>{{2, 'Q'}, {'P'}}));
    Queue('c');
    EXPECT_EQ(Poll(), (Outcome{eraChip, "erase Chip"}));
    Queue('F');
    EXPECT_EQ(Poll(), (Outcome{prgFlash, "prog Flash"}));

    // Still there but silent: the phase stands, after the poll's 50 ms wait.
    Millis t0 = Now();
    EXPECT_EQ(Poll(), (Outcome{prgFlash, "prog Flash"}));
    EXPECT_EQ((Now() - t0).count(), 50);

    // The EEprom byte was on its way when the cable came out.
    Queue('E');
    Unplug();
    EXPECT_EQ(Poll(), (Outcome{prgEEp, "prog EEprom"}));
    t0 = Now();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Poll(), (Outcome{progTimeOutErr, "communication error"})) << "poll " << i;
    EXPECT_EQ(Now(), t0) << "nothing can come, so nothing is waited for";
    EXPECT_EQ(Ch().CycleKind, kNoCycle);
    EXPECT_EQ(Device().Payloads(), (std::vector<Bytes>{{2, 'Q'}, {'P'}})) << "the poll only reads";
}

TEST_F(GoneDevice, AnEndThatCameBeforeTheUnplugIsStillReported) {
    StartProgramming();
    Queue('F');
    Queue(0);
    Unplug();
    EXPECT_EQ(Poll(), (Outcome{prgFlash, "prog Flash"}));
    EXPECT_EQ(Poll(), (Outcome{progDone, "operation successful"}));
    EXPECT_EQ(Poll(), (Outcome{progTimeOutErr, "communication error"}));
}

TEST_F(GoneDevice, AnIdleChannelWhoseProgrammerWentAnswersACommunicationError) {
    Unplug();
    EXPECT_EQ(Poll(), (Outcome{progTimeOutErr, "communication error"}));
}

TEST_F(GoneDevice, AProgrammerThatOnlyFellSilentKeepsItsStatus) {
    StartProgramming();
    Queue('E');
    EXPECT_EQ(Poll(), (Outcome{prgEEp, "prog EEprom"}));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Poll(), (Outcome{prgEEp, "prog EEprom"}));
}

// Every function that talks to the programmer, on a gone one and on a silent one in turn: the
// same outcome, but the gone one is never waited for.
TEST_F(GoneDevice, EveryCallOnAGoneProgrammerReturnsAtOnceWithItsNoAnswerOutcome) {
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("gone_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string project = (folder / "Board.pack").string();
    std::ofstream(project, std::ios::binary) << std::string(300, 'x');

    Unplug();
    const auto call = [&](int ordinal, int channel) {
        Outcome o;
        TextBuffer text;
        std::vector<std::uint8_t> data(256, 0x5A);
        std::int32_t value = 0;
        const bool small = ExportedFunctions().at(ordinal - 1).takesCount;
        const char* name = ordinal == TAVOX_ORD_DownloadFile ? project.c_str() : "Demo328P.PACK";
        CallByOrdinal(
            ordinal, {channel, data.data(), 0, small ? 16 : 0, name, 'L', &value, &o.result, text});
        o.text = text.str();
        return o;
    };
    // GetProgStatus (16) reads without sending; ClosePort (42) and InitChannel (43) send
    // nothing; the channel list's own functions (44, 45) are not about one programmer.
    for (int ordinal = 1; ordinal <= TAVOX_ORD_ReleaseTarget; ++ordinal) {
        if (ordinal == TAVOX_ORD_GetProgStatus)
            continue;
        SCOPED_TRACE("ordinal " + std::to_string(ordinal));
        Millis t0 = Now();
        const Outcome gone = call(ordinal, 0);
        const Millis goneTook = Now() - t0;
        t0 = Now();
        Outcome silent = call(ordinal, 1);
        // The programmer check names the programmer by its serial number.
        if (const auto at = silent.text.find("00C0FFEF"); at != std::string::npos)
            silent.text.replace(at, 8, "00C0FFEE");
        const Millis silentTook = Now() - t0;
        EXPECT_EQ(gone, silent);
        EXPECT_LT(goneTook, kDefaultReplyTimeout) << "the silent one took " << silentTook.count();
        EXPECT_FALSE(Ch().Busy);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tavox::test
