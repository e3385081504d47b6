// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Following a cycle on a fast chip, on virtual programmers and the virtual clock: each status
// poll takes one change of phase, so the follower asks again at once after a new phase, and the
// end reaches it within one poll period of the programmer's last status byte, however many
// phases came before.
#include "cycle_follower.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "end_to_end_fixture.h"
#include "virtual_pacer.h"

namespace tavox::cli {
namespace {

using namespace std::chrono_literals;

// A whole programming cycle of a demo project takes about a poll period: its phases come
// faster than the polls.
constexpr const char* kFastChip =
    R"([{"timing": {"erase_ms": 2, "flash_page_ms": 1, "verify_page_ms": 1,
                    "eeprom_page_ms": 1, "userrow_ms": 1, "fuses_ms": 1}}])";

struct FastCycle {
    const char* project;
    std::vector<std::string> phases;  // as the follower reports them, the end included
};

class FollowingAFastCycle : public sim::test::EndToEnd,
                            public testing::WithParamInterface<FastCycle> {
  protected:
    void SetUp() override {
        UseBench(kFastChip);
        ASSERT_EQ(Call([](auto r, auto t) { OpenAfile(0, GetParam().project, r, t); }).result,
                  resOk);
    }

    void Start() {
        ASSERT_EQ(Call([](auto r, auto t) { ProgDevice(0, r, t); }).result, resOk);
    }

    // Virtual time from the start of the cycle to the programmer's last status byte, found by
    // polling every millisecond.
    Millis CycleLength() {
        const auto began = clock_->Now();
        Start();
        for (int i = 0; i < 5000; ++i) {
            const auto o = Call([](auto r, auto t) { GetProgStatus(0, r, t); });
            if (!TavoxLinkCycleRunning(o.result))
                return std::chrono::duration_cast<Millis>(clock_->Now() - began);
            clock_->SleepFor(1ms);
        }
        ADD_FAILURE() << "the cycle did not end";
        return Millis{0};
    }

    FollowSettings settings_{100ms, 60s};
    VirtualPacer pacer_{*clock_};
};

TEST_P(FollowingAFastCycle, TheEndComesWithinOnePollPeriodOfTheLastStatusByte) {
    const Millis cycle = CycleLength();

    const auto began = pacer_.Now();
    Start();
    const CycleEnd end = FollowCycle(0, settings_, pacer_, nullptr);
    const auto took = std::chrono::duration_cast<Millis>(pacer_.Now() - began);

    EXPECT_EQ(end.last.code, progDone) << end.last.text;
    EXPECT_EQ(end.phases, GetParam().phases);
    EXPECT_LE(took, cycle + settings_.poll);
}

TEST_P(FollowingAFastCycle, StatusBytesAlreadyQueuedAreReadWithoutAPause) {
    Start();
    clock_->SleepFor(settings_.poll * 4);  // the cycle is over; its bytes wait in the queue

    std::vector<std::string> shown;
    const auto began = pacer_.Now();
    const CycleEnd end = FollowCycle(0, settings_, pacer_,
                                     [&](const Outcome& phase) { shown.push_back(phase.text); });

    EXPECT_EQ(end.last.code, progDone) << end.last.text;
    EXPECT_EQ(end.phases, GetParam().phases);
    EXPECT_EQ(shown,
              std::vector<std::string>(GetParam().phases.begin(), GetParam().phases.end() - 1));
    EXPECT_LT(pacer_.Now() - began, settings_.poll);
}

INSTANTIATE_TEST_SUITE_P(
    Projects, FollowingAFastCycle,
    testing::Values(FastCycle{"Demo328P.PACK",
                              {"erase Chip", "prog Flash", "prog EEprom", "operation successful"}},
                    FastCycle{"DemoX128.PACK",
                              {"erase Chip", "prog Flash", "prog EEprom", "prog UsrRow",
                               "operation successful"}}),
    [](const auto& test) { return std::string(test.param.project).substr(0, 8); });

}  // namespace
}  // namespace tavox::cli
