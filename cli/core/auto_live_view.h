// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The live lines of `tavox auto` on stderr: one per channel with its state, the boards passed
// and failed and the last serial number. On a terminal the lines are redrawn in place; in a
// log or a pipe each change is one plain line.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "step.h"
#include "terminal_width.h"
#include "unattended_channel.h"

namespace tavox::cli {

struct ChannelLine {
    Device device;
    unattended::ChannelState state = unattended::ChannelState::Armed;
    int passed = 0;
    int failed = 0;
    std::optional<std::uint64_t> lastSerial;
    std::string reason;     // why the last board failed, or why the channel is out
    std::string storeWait;  // why the channel waits for the record store, or empty
};

// "ch  0  5A170001  armed              ok 3  fail 0  #1002": the boards passed and failed and the
// last serial number; after a failure its reason at the end: "... #1003  (Verify error)". Short
// enough for an 80-column terminal to show the reason after counts and numbers of a shift.
std::string LiveLineText(const ChannelLine& line);

class AutoLiveView {
  public:
    // `columns` is asked before each redraw on a terminal (the window may have been resized).
    // `resultsOnScreen`: the results go to the same terminal, so they are written above the
    // lines, never across them.
    AutoLiveView(std::ostream& err, bool terminal, const std::vector<Device>& devices,
                 std::function<int()> columns = StderrColumns, bool resultsOnScreen = false);
    // Called from the channels' threads.
    void Update(const ChannelLine& line);
    // Also tells `observer` of every update (before it is drawn), from the same threads.
    void Observe(std::function<void(const ChannelLine&)> observer) {
        observer_ = std::move(observer);
    }
    // Writes `text` (whole lines) to `results`; on a shared screen the live lines make way for
    // it and are drawn again below it.
    void WriteAbove(std::ostream& results, const std::string& text);
    // Leaves the lines as they are and the cursor below them.
    void Stop();

  private:
    void Draw();

    std::ostream& err_;
    bool terminal_;
    std::function<int()> columns_;
    std::function<void(const ChannelLine&)> observer_;
    bool resultsOnScreen_;
    std::mutex mutex_;
    std::vector<ChannelLine> lines_;
    bool drawn_ = false;
};

}  // namespace tavox::cli
