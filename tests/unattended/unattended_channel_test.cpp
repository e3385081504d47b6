// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The per-channel state machine of an unattended line: one cycle per board, pass or fail shown
// until the board is out, bounce ignored, a lost programmer takes only its channel out.
#include <gtest/gtest.h>

#include "unattended_channel.h"

namespace tavox::unattended {
namespace {

using Kind = Happening::Kind;

// A channel fed one read every 250 ms on its own clock.
class Channel : public ::testing::Test {
  protected:
    // The clock moves before each read, so the first letter is read at 250 ms. The letters are fed
    // without asking WantsPresence, which lets a test show that a busy or lost channel ignores
    // them.
    std::vector<Happening> Reads(const std::string& letters) {
        std::vector<Happening> all;
        for (const char c : letters) {
            now_ += Millis{250};
            const Presence read = c == 'P'   ? Presence::Present
                                  : c == 'A' ? Presence::Absent
                                             : Presence::Unknown;
            for (Happening& h : channel_.OnPresence(read, now_))
                all.push_back(std::move(h));
        }
        return all;
    }
    // Ends the cycle two seconds after the last read.
    std::vector<Happening> End(CycleEnd::Kind kind, std::int32_t result = 2,
                               const std::string& text = "operation successful") {
        now_ += Millis{2000};
        return channel_.OnCycleEnd({kind, result, text}, now_);
    }
    static std::vector<Kind> Kinds(const std::vector<Happening>& hs) {
        std::vector<Kind> out;
        for (const Happening& h : hs)
            out.push_back(h.kind);
        return out;
    }

    UnattendedChannel channel_;
    Millis now_{0};
};

TEST_F(Channel, ProgramsEachBoardOnceAndArmsWhenItIsOut) {
    EXPECT_EQ(Kinds(Reads("AAAP")), std::vector<Kind>{});
    // The first present read was at 1000 ms, this one is at 1250. The board is dated from the
    // first.
    EXPECT_EQ(Kinds(Reads("P")), (std::vector<Kind>{Kind::BoardIn, Kind::StartCycle}));
    EXPECT_EQ(channel_.State(), ChannelState::Programming);
    EXPECT_FALSE(channel_.WantsPresence());
    // Taken as reads, these letters would be a board going out and another coming in.
    EXPECT_EQ(Kinds(Reads("AAPP")), std::vector<Kind>{}) << "reads during a cycle are not taken";

    const std::vector<Happening> done = End(CycleEnd::Kind::Passed);
    ASSERT_EQ(Kinds(done), std::vector<Kind>{Kind::BoardDone});
    EXPECT_TRUE(done[0].passed);
    // The cycle ends at 4250 ms: 250 to the settling read, 1000 for the four ignored reads, 2000
    // for End. Less the 1000 of the first present read, that is 3250.
    EXPECT_EQ(done[0].presentToDone, Millis{250 + 1000 + 2000})
        << "from the first present read of the board";
    EXPECT_EQ(channel_.State(), ChannelState::Passed);
    EXPECT_STREQ(ChannelPrompt(channel_.State()), "take the board out");

    EXPECT_EQ(Kinds(Reads("PPPPPPPP")), std::vector<Kind>{}) << "never two cycles for one board";
    const std::vector<Happening> out = Reads("AA");
    ASSERT_EQ(Kinds(out), std::vector<Kind>{Kind::BoardOut});
    // Eight present reads end at 6250 ms and the first absent one is at 6500, which is 2250 after
    // the end at 4250. The second absent read only settles it.
    EXPECT_EQ(out[0].doneToGone, Millis{8 * 250 + 250});
    EXPECT_EQ(channel_.State(), ChannelState::Armed);

    EXPECT_EQ(Kinds(Reads("PP")), (std::vector<Kind>{Kind::BoardIn, Kind::StartCycle}))
        << "the next board";
    // The second board's cycle has started but not ended, so it is not counted yet.
    EXPECT_EQ(channel_.BoardsPassed(), 1);
}

TEST_F(Channel, AFailedBoardIsNotRetriedUntilItIsTakenOutAndPutBack) {
    Reads("PP");
    const std::vector<Happening> done = End(CycleEnd::Kind::Failed, 27, "Verify error");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_FALSE(done[0].passed);
    EXPECT_EQ(done[0].text, "Verify error");
    EXPECT_EQ(channel_.State(), ChannelState::Failed);
    EXPECT_EQ(channel_.Reason(), "Verify error");
    // No two absent reads stand side by side in this string, so the socket stays settled on the
    // failed board.
    EXPECT_EQ(Kinds(Reads("PPAPPAP?PP")), std::vector<Kind>{}) << "bounces do not take it out";
    // BoardOut comes with the second A and BoardIn with the second P; one pair of reads settles
    // each change.
    EXPECT_EQ(Kinds(Reads("AAPP")),
              (std::vector<Kind>{Kind::BoardOut, Kind::BoardIn, Kind::StartCycle}));
    EXPECT_EQ(channel_.BoardsFailed(), 1);
}

TEST_F(Channel, ABoardPulledMidCycleIsAFailureAndTheChannelArmsAgain) {
    Reads("PP");
    // The programmer reports the lost target as the cycle's end.
    EXPECT_EQ(End(CycleEnd::Kind::Failed, 10, "Device Power down").at(0).passed, false);
    // The pulled board still has to be read as absent twice after the cycle's end, since reads
    // during the cycle are not taken.
    EXPECT_EQ(Kinds(Reads("AA")), std::vector<Kind>{Kind::BoardOut});
    EXPECT_EQ(channel_.State(), ChannelState::Armed);
}

TEST_F(Channel, ABouncingBoardStartsNoCycle) {
    // No two neighbouring letters are equal, and an unknown read between two present ones breaks
    // their run.
    EXPECT_EQ(Kinds(Reads("APAPAPA?P?PA")), std::vector<Kind>{});
    EXPECT_EQ(channel_.State(), ChannelState::Armed);
}

TEST_F(Channel, ALostProgrammerTakesItsChannelOutAndRecordsTheBrokenBoard) {
    Reads("PP");
    const std::vector<Happening> lost = End(CycleEnd::Kind::ChannelLost, 3, "no programmer");
    // The board's failure comes before the loss of the channel, so a listener can close the
    // board's record first.
    EXPECT_EQ(Kinds(lost), (std::vector<Kind>{Kind::BoardDone, Kind::ChannelLost}));
    EXPECT_FALSE(lost[0].passed);
    EXPECT_EQ(channel_.State(), ChannelState::Lost);
    EXPECT_EQ(channel_.Reason(), "no programmer");
    EXPECT_FALSE(channel_.WantsPresence());
    EXPECT_EQ(Kinds(Reads("AAPP")), std::vector<Kind>{});
    // A second loss on a channel that is already out tells nothing new and leaves it to Rearm to
    // bring the channel back.
    EXPECT_TRUE(channel_.OnLost("again", 3, now_).empty());

    channel_.Rearm();
    // The socket was last settled on a board, yet two present reads bring a new BoardIn: the old
    // settled state does not outlive Rearm.
    EXPECT_EQ(Kinds(Reads("PP")), (std::vector<Kind>{Kind::BoardIn, Kind::StartCycle}))
        << "a board found in the socket of a found-again programmer is programmed";
}

TEST_F(Channel, LostWhileArmedRecordsNoBoard) {
    // With no cycle running there is no board to fail, so BoardDone is left out.
    EXPECT_EQ(Kinds(channel_.OnLost("card missing", 42, now_)),
              std::vector<Kind>{Kind::ChannelLost});
    EXPECT_TRUE(End(CycleEnd::Kind::Passed).empty()) << "no cycle runs on a channel that is out";
}

}  // namespace
}  // namespace tavox::unattended
