// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "progress_view.h"
#include "step.h"
#include "tavoxlink.h"

namespace tavox::cli {
namespace {

// Checks the small helpers behind a step and its progress display: reading a size from a parameter
// line, filling in file name patterns, drawing one bar, and redrawing a board of several channels.
// The board test feeds events for two devices into a string stream and examines the terminal codes
// that come out.
TEST(Readback, SizeComesFromTheParameterLine) {
    EXPECT_EQ(ParameterBytes("8192 bytes"), 8192);
    EXPECT_EQ(ParameterBytes("none"), 0);
    // A number without its unit is not understood and gives nullopt, which differs from "none", a
    // known size of 0.
    EXPECT_EQ(ParameterBytes("8192"), std::nullopt);
    EXPECT_EQ(ParameterBytes("bytes"), std::nullopt);
    EXPECT_EQ(ExpandPattern("out/{programmer}-ch{channel}.hex", {3, "5A170004"}),
              "out/5A170004-ch3.hex");
    EXPECT_EQ(ExpandPattern("{channel}{channel}", {1, ""}), "11");
}

TEST(ProgressBar, FillsWithTheFractionAndClampsIt) {
    const Device d{2, "5A170003"};
    EXPECT_EQ(BarLine(d, 0.5, "prog Flash", 10), "ch  2  5A170003  [#####-----]  50%  prog Flash");
    // 1.7 is drawn as 100% and -1 as 0%, so the bar keeps its width.
    EXPECT_EQ(BarLine(d, 1.7, "done", 4), "ch  2  5A170003  [####] 100%  done");
    EXPECT_EQ(BarLine(d, -1, "", 4), "ch  2  5A170003  [----]   0%  ");
}

TEST(ProgressBoard, RedrawsEveryChannelInPlaceAndEndsWithTheVerdicts) {
    std::ostringstream screen;
    TerminalProgress board(screen, [] { return 0; });  // width unknown: nothing cut
    const Device a{0, "5A170001"};
    const Device b{1, "5A170002"};
    board.Started(a, "program");
    board.Started(b, "program");
    board.Phase(a, {prgFlash, "prog Flash"}, 0.15);
    board.Phase(b, {prgEEp, "prog EEprom"}, 0.75);
    board.Phase(b, {prgFlash, "prog Flash"}, 0.15);  // a bar never runs backwards
    DeviceRecord passed;
    passed.channel = 0;
    passed.passed = true;
    passed.outcome = {progDone, "operation successful"};
    board.Finished(passed);
    DeviceRecord failed;
    failed.channel = 1;
    failed.outcome = {VerifyErr, "Verify error"};
    board.Finished(failed);
    board.Stop();

    const std::string text = screen.str();
    // Every frame after the first goes back up over the lines it replaces.
    std::size_t frames = 0;
    // Each frame draws channel 0's line once, so counting its start, with the code that clears the
    // line, counts the frames.
    for (std::size_t at = text.find("\r\x1b[2Kch  0"); at != std::string::npos;
         at = text.find("\r\x1b[2Kch  0", at + 1))
        ++frames;
    // ESC [nA moves the cursor up n lines: 1 while one channel is shown, 2 with both.
    const std::regex up("\x1b\\[([12])A");
    const auto ups =
        std::distance(std::sregex_iterator(text.begin(), text.end(), up), std::sregex_iterator());
    EXPECT_GE(frames, 1u);
    // The first frame has nothing above it to replace.
    EXPECT_EQ(static_cast<std::size_t>(ups), frames - 1);
    // The passed channel ends with a full bar; the failed one stays at 0.75, its highest fraction,
    // though 0.15 was reported later.
    const std::string last = "\r\x1b[2K" + BarLine(a, 1.0, "PASS operation successful", 24) +
                             "\n\r\x1b[2K" + BarLine(b, 0.75, "FAIL Verify error", 24) + "\n";
    ASSERT_GE(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

}  // namespace
}  // namespace tavox::cli
