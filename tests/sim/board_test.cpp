// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Boards that come and go: what the programmer tells the host about its socket, the bench's
// operator and the test hook.
#include <gtest/gtest.h>

#include "sim/board_hook.h"
#include "sim/board_operator.h"
#include "sim_fixture.h"

namespace tavox::sim::test {
namespace {

// Takes boards out of a simulated programmer's socket and puts them back, by SetBoardPresent, by a
// bench's fixed list or by random play, and checks what the host receives. Fixture tests start the
// bench and, where they need commands, open a project, whose supply decides how a missing board
// shows. A cycle is started by StartProgramming and followed by CycleEnd. The helpers turn silence
// into a marker value, so it fails a comparison. The drawing of swap times and the parsing of a
// bench are tested directly, without a programmer.
constexpr std::uint32_t kSerial = 0x5A170001;

class Boards : public SimFixture {
  protected:
    // The answer is a word, low byte first, in hundredths of a volt: 0x4A, 0x01 gives 0x014A =
    // 330, or 3.30 V. A missing answer or one of another length gives 0xFFFF, which cannot pass
    // for the 0 of a target without supply.
    std::uint16_t Voltage() {
        Host().SendCommand(2, 'T');
        const std::optional<Bytes> word = Host().Receive();
        return word && word->size() == 2 ? static_cast<std::uint16_t>((*word)[0] | (*word)[1] << 8)
                                         : 0xFFFF;
    }
    // The answer to expect is CR, then ACK and the fuse byte, or NAK and an error code.
    Bytes FuseRead() {
        Host().SendCommand(2, 'Q');
        Host().SendByte('g');
        Host().SendByte('F');
        return Answers(3);
    }
    // One byte answers the start: ACK when the cycle runs, otherwise the code of the refusal. 0xEE
    // stands for no answer within 5 s.
    std::uint8_t StartProgramming() {
        Host().SendCommand(2, 'Q');
        Host().SendByte('P');
        return Host().ReceiveByte(Millis{5000}).value_or(0xEE);
    }
    // Status bytes until one that ends the cycle.
    std::uint8_t CycleEnd() {
        while (const std::optional<std::uint8_t> b = Host().ReceiveByte(Millis{10000})) {
            // These four letters report progress. The first other byte is the result: 0 for
            // success or an error code.
            if (*b != 'c' && *b != 'F' && *b != 'E' && *b != 'U')
                return *b;
        }
        return 0xEE;
    }
};

// A self-supplied target shows only through its supply; one the programmer supplies through
// the signature read that the fuse read makes.
TEST_F(Boards, PresenceShowsThroughVoltageOrSignatureRead) {
    Start();
    Open("Demo328P.PACK");  // the target supplies itself
    EXPECT_EQ(Voltage(), 330);
    ASSERT_TRUE(SetBoardPresent(kSerial, false));
    EXPECT_EQ(Voltage(), 0);
    EXPECT_EQ(FuseRead(), (Bytes{CR, NAK, 1})) << "power down";

    // The board is still out here; opening another project does not bring it back.
    Open("DemoX128.PACK");  // the programmer supplies 3.30 V
    EXPECT_EQ(Voltage(), 330) << "the programmer's own supply, board or not";
    EXPECT_EQ(FuseRead(), (Bytes{CR, NAK, 8})) << "no answer from the target";
    ASSERT_TRUE(SetBoardPresent(kSerial, true));
    EXPECT_EQ(FuseRead(), (Bytes{CR, ACK, 0x62}));
    EXPECT_EQ(StartProgramming(), ACK);
}

TEST_F(Boards, AnEmptySocketRefusesTheCycleStart) {
    Start(R"({"board":{"present":false}})");
    Open("Demo328P.PACK");
    EXPECT_EQ(StartProgramming(), 1);
}

struct PulledCase {
    const char* project;
    // The byte CycleEnd has to return once the board is gone.
    std::uint8_t end;
};

class PulledMidCycle : public Boards, public ::testing::WithParamInterface<PulledCase> {};

TEST_P(PulledMidCycle, TheCycleEndsWithWhatTheProgrammerMeets) {
    Start();
    Open(GetParam().project);
    ASSERT_EQ(StartProgramming(), ACK);
    // The board must go after the ACK and before the end; pulled earlier, it would test the
    // refused start instead.
    clock_->SleepFor(Millis{300});
    ASSERT_TRUE(SetBoardPresent(kSerial, false));
    EXPECT_EQ(CycleEnd(), GetParam().end);
    // The next board is a new, empty one: its cycle runs to the end.
    ASSERT_TRUE(SetBoardPresent(kSerial, true));
    ASSERT_EQ(StartProgramming(), ACK);
    EXPECT_EQ(CycleEnd(), 0);
}

INSTANTIATE_TEST_SUITE_P(Supplies, PulledMidCycle,
                         ::testing::Values(PulledCase{"Demo328P.PACK", 1},
                                           PulledCase{"DemoX128.PACK", 8}));

TEST_F(Boards, FixedTimesToggleTheBoardFromTheBenchsStart) {
    // Ranges of 1 to 2 ms would swap the board all the time, so random play leaking in would spoil
    // the list of changes.
    Start(R"({"board":{"toggle_at_ms":[1000,4000,4500],"present_ms":[1,2],"absent_ms":[1,2]}})");
    std::vector<std::pair<Millis, bool>> changes;
    bool present = BoardPresent(kSerial);
    EXPECT_TRUE(present);
    // 60 steps of 100 ms reach 6 s, past the last toggle, and each toggle time falls on a step.
    for (int i = 0; i < 60; ++i) {
        clock_->SleepFor(Millis{100});
        if (BoardPresent(kSerial) != present) {
            present = !present;
            changes.emplace_back(Now(), present);
        }
    }
    EXPECT_EQ(changes, (std::vector<std::pair<Millis, bool>>{
                           {Millis{1000}, false}, {Millis{4000}, true}, {Millis{4500}, false}}))
        << "the fixed list overrides the random play";
}

TEST(SwapTimes, DrawsWithinTheRangesAndRepeatsWithTheSeed) {
    BoardConfig board;
    board.presentFor = BoardConfig::Range{Millis{3000}, Millis{6000}};
    board.absentFor = BoardConfig::Range{Millis{2000}, Millis{8000}};
    board.seed = 7;
    // The last argument tells programmers apart: a and b must agree, other must not.
    SwapTimes a(board, 0), b(board, 0), other(board, 1);
    bool differs = false;
    for (int i = 0; i < 200; ++i) {
        const bool present = i % 2 == 0;
        const Millis t = a.Next(present);
        EXPECT_EQ(t, b.Next(present));
        // Single draws may coincide, so one difference in 200 is enough. The |= evaluates its
        // right side each time, which keeps other in step with a.
        differs |= t != other.Next(present);
        if (present) {
            EXPECT_GE(t, Millis{3000});
            EXPECT_LE(t, Millis{6000});
        } else {
            EXPECT_GE(t, Millis{2000});
            EXPECT_LE(t, Millis{8000});
        }
    }
    EXPECT_TRUE(differs) << "programmers with one seed do not swap in step";
}

TEST_F(Boards, TheRandomOperatorSwapsBoardsWithinTheRanges) {
    Start(R"({"board":{"present":false,"present_ms":[300,600],"absent_ms":[200,800],"seed":3}})");
    bool present = false;
    Millis since{0};
    int swaps = 0;
    for (int i = 0; i < 1000; ++i) {
        clock_->SleepFor(Millis{10});
        if (BoardPresent(kSerial) == present)
            continue;
        const Millis stayed = Now() - since;
        if (swaps > 0 || present) {
            EXPECT_GE(stayed, present ? Millis{300} : Millis{200});
            // The extra 10 ms is the sampling step, as a swap may be noticed that much late.
            EXPECT_LE(stayed, present ? Millis{610} : Millis{810});
        } else {
            EXPECT_LE(stayed, Millis{810});
        }
        present = !present;
        since = Now();
        ++swaps;
    }
    // Even the longest stays, 600 + 800 ms, give seven pairs of swaps in the 10 s.
    EXPECT_GE(swaps, 10);
}

TEST(BoardBench, MistakesAreReportedWithWhereTheyAre) {
    for (const char* wrong : {
             R"({"board":{"present":1}})",
             R"({"board":{"present_ms":[3000,6000]}})",
             R"({"board":{"present_ms":[6000,3000],"absent_ms":[1,2]}})",
             R"({"board":{"present_ms":[0,10],"absent_ms":[1,2]}})",
             R"({"board":{"present_ms":[5],"absent_ms":[1,2]}})",
             R"({"board":{"toggle_at_ms":[4000,1000]}})",
             R"({"board":{"seed":-1}})",
             R"({"board":{"operator":true}})",
         }) {
        // Fresh for each case, so an earlier message cannot satisfy the search below.
        std::string error;
        EXPECT_FALSE(ParseBench(std::string(R"({"programmers":[)") + wrong + "]}", ".", error))
            << wrong;
        EXPECT_NE(error.find("programmers[0].board"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace tavox::sim::test
