// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What a tavox run publishes of its sockets: the cycle's phases, the board to take out with its
// unit, an unattended channel's armed and lost, and idle at the end with the last board named.
#include <gtest/gtest.h>

#include <filesystem>

#include "socket_progress.h"
#include "socket_states.h"

namespace {

class NoView final : public tavox::cli::ProgressSink {
  public:
    void Started(const tavox::cli::Device&, std::string_view) override {}
    void Phase(const tavox::cli::Device&, const tavox::cli::Outcome&, double) override {}
    void Finished(const tavox::cli::DeviceRecord&) override { ++finished; }
    int finished = 0;
};

TEST(SocketProgressTest, ARunsSocketsFromTheFirstPhaseToIdle) {
    const auto file = std::filesystem::path(testing::TempDir()) / "progress.db";
    std::filesystem::remove(file);
    const std::string location = "sqlite:" + file.string();
    NoView view;
    const tavox::cli::Device ch0{0, "5A170001"};
    const tavox::cli::Device ch1{1, "5A170002"};
    std::vector<tavox::store::SocketState> during;
    {
        tavox::cli::SocketProgress sockets(view, location, "line-1");
        sockets.Started(ch0, "program");
        sockets.Phase(ch0, {0, "prog Flash"}, 0.5);
        tavox::cli::DeviceRecord record;
        record.channel = 0;
        record.programmer = "5A170001";
        record.project = "Board.pack";
        record.outcome = {27, "Verify error"};
        record.passed = false;
        sockets.Finished(record);  // the view hears it once
        record.unit = "<b>U-7</b>";
        sockets.Recorded(record);
        tavox::cli::ChannelLine lost;
        lost.device = ch1;
        lost.state = tavox::unattended::ChannelState::Lost;
        lost.reason = "the programmer is gone";
        sockets.Channel(lost);
    }
    EXPECT_EQ(view.finished, 1);
    const auto rows = tavox::store::ReadSocketStates(*tavox::store::ConnectToStore(location));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].state, "idle");
    EXPECT_EQ(rows[0].station, "line-1");
    EXPECT_EQ(rows[0].project, "Board.pack");
    EXPECT_EQ(rows[0].unit, "<b>U-7</b>");
    EXPECT_EQ(rows[0].text, "Verify error");
    EXPECT_EQ(rows[0].failed, 1);  // Finished and Recorded are one board
    EXPECT_EQ(rows[1].state, "idle");
    EXPECT_EQ(rows[1].text, "the programmer is gone");
}

}  // namespace
