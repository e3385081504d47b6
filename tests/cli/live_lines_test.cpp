// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Lines redrawn in place on a terminal: the gang's progress board and the live lines of tavox
// auto, on a terminal that wraps long lines as a real one does.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "auto_live_view.h"
#include "device_record.h"
#include "progress_view.h"
#include "tavoxlink.h"

namespace tavox::cli {
namespace {

// The rows a terminal `width` columns wide shows after `written`: text, CR, LF, cursor up and
// the erases of a line and of the screen's end; a character written past the last column goes
// to the start of the next row.
std::vector<std::string> WrappingScreen(const std::string& written, std::size_t width) {
    std::vector<std::string> rows(1);
    std::size_t row = 0;
    std::size_t column = 0;
    bool wrapPending = false;
    const auto down = [&] {
        if (++row == rows.size())
            rows.emplace_back();
    };
    for (std::size_t at = 0; at < written.size(); ++at) {
        const char c = written[at];
        if (c == '\x1b') {
            const std::size_t end = written.find_first_of("AJK", at);
            const std::string count = written.substr(at + 2, end - at - 2);
            if (written[end] == 'A')
                row -=
                    std::min(row, static_cast<std::size_t>(count.empty() ? 1 : std::stoi(count)));
            if (written[end] == 'J')
                rows.resize(row + 1);
            if (written[end] == 'K' && count == "2")
                rows[row].clear();
            else if (written[end] == 'J' || written[end] == 'K')
                rows[row].resize(std::min(rows[row].size(), column));
            wrapPending = false;
            at = end;
        } else if (c == '\r') {
            column = 0;
            wrapPending = false;
        } else if (c == '\n') {
            down();
            column = 0;
            wrapPending = false;
        } else {
            if (wrapPending) {
                down();
                column = 0;
                wrapPending = false;
            }
            if (rows[row].size() <= column)
                rows[row].resize(column + 1, ' ');
            rows[row][column] = c;
            if (column + 1 == width)
                wrapPending = true;
            else
                ++column;
        }
    }
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    return rows;
}

ChannelLine Line(const Device& device, unattended::ChannelState state, int passed, int failed,
                 std::optional<std::uint64_t> lastSerial, std::string reason = "") {
    ChannelLine line;
    line.device = device;
    line.state = state;
    line.passed = passed;
    line.failed = failed;
    line.lastSerial = lastSerial;
    line.reason = std::move(reason);
    return line;
}

TEST(WrappingScreen, WrapsPastTheLastColumnAndGoesBackUpByRows) {
    EXPECT_EQ(WrappingScreen("abcdefgh\n", 5), (std::vector<std::string>{"abcde", "fgh"}));
    EXPECT_EQ(WrappingScreen("abcde\nxy\n", 5), (std::vector<std::string>{"abcde", "xy"}));
    EXPECT_EQ(WrappingScreen("one\ntwo\n\x1b[2A\r\x1b[2Kuno\n", 10),
              (std::vector<std::string>{"uno", "two"}));
}

// The progress board, redrawn while its rows are longer than the terminal is wide, still shows
// one row per channel, each cut short of the width.
TEST(ProgressBoard, ARedrawOnANarrowTerminalLeavesNoStaleRows) {
    constexpr int kColumns = 60;
    std::ostringstream screen;
    const std::vector<Device> devices{{0, "5A170001"}, {1, "5A170002"}, {2, "5A170003"}};
    {
        TerminalProgress board(screen, [] { return kColumns; });
        for (const Device& d : devices)
            board.Started(d, "program");
        for (int tick = 0; tick < 3; ++tick) {
            for (const Device& d : devices)
                board.Phase(d, {prgFlash, "prog Flash, a long phase text that runs on"},
                            0.2 * tick);
            std::this_thread::sleep_for(std::chrono::milliseconds(120));  // board redraws
        }
        for (const Device& d : devices) {
            DeviceRecord record;
            record.channel = d.channel;
            record.passed = d.channel != 1;
            record.outcome = record.passed ? Outcome{progDone, "operation successful"}
                                           : Outcome{VerifyErr, "Verify error at the very end"};
            board.Finished(record);
        }
        board.Stop();
    }
    const std::vector<std::string> rows = WrappingScreen(screen.str(), kColumns);
    ASSERT_EQ(rows.size(), devices.size()) << screen.str();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_TRUE(rows[i].starts_with("ch  " + std::to_string(i) + "  5A17000")) << rows[i];
        EXPECT_LT(rows[i].size(), std::size_t{kColumns}) << rows[i];
    }
    EXPECT_NE(rows[1].find("FAIL Verify"), std::string::npos) << rows[1];
}

// At 80 columns a live line shows the counts, the last serial number and a failure's reason.
TEST(AutoLiveLine, AtEightyColumnsTheSerialNumberAndTheReasonShow) {
    using unattended::ChannelState;
    const Device device{13, "5A17000E"};
    const struct {
        ChannelLine line;
        const char* shows;
    } cases[] = {
        {Line(device, ChannelState::Failed, 2, 1, 1003, "Verify error"), "#1003"},
        {{device, ChannelState::Failed, 120, 3, 100234, "wrong device ID", ""}, "#100234"},
        {Line(device, ChannelState::Lost, 2, 1, 1003, "communication error"), "#1003"},
        {Line(device, ChannelState::Passed, 999, 99, 4294967295U), "#4294967295"},
        {Line(device, ChannelState::Armed, 0, 0, std::nullopt), "#-"},
    };
    for (const auto& c : cases) {
        const std::string shown = FitToColumns(LiveLineText(c.line), 80);
        EXPECT_NE(shown.find(c.shows), std::string::npos) << shown;
        if (!c.line.reason.empty()) {
            EXPECT_TRUE(shown.ends_with("  (" + c.line.reason + ")")) << shown;
        }
        EXPECT_EQ(shown, LiveLineText(c.line)) << "nothing cut at 80 columns";
    }
}

// The live lines redrawn on a narrow terminal that wraps: one row per channel stays.
TEST(AutoLiveLine, RedrawsOnAWrappingNarrowTerminalLeaveOneRowPerChannel) {
    std::ostringstream err;
    const std::vector<Device> devices{{0, "5A170001"}, {1, "5A170002"}};
    AutoLiveView live(err, true, devices, [] { return 40; });
    for (int board = 1; board <= 3; ++board)
        live.Update(Line(devices[1], unattended::ChannelState::Failed, 0, board,
                         static_cast<std::uint64_t>(1000 + board), "Verify error"));
    live.Stop();
    const std::vector<std::string> rows = WrappingScreen(err.str(), 40);
    ASSERT_EQ(rows.size(), 2u) << err.str();
    EXPECT_TRUE(rows[0].starts_with("ch  0")) << rows[0];
    EXPECT_TRUE(rows[1].starts_with("ch  1")) << rows[1];
}

}  // namespace
}  // namespace tavox::cli
