// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "auto_live_view.h"

#include <utility>

#include <fmt/format.h>

#include "device_record.h"

namespace tavox::cli {

using unattended::ChannelState;

namespace {

// The state as the live line shows it: short enough that the counts, the serial number and a
// failure's reason still fit an 80-column terminal after it.
std::string ShownState(const ChannelLine& line) {
    switch (line.state) {
        case ChannelState::Armed:
            return line.storeWait.empty() ? "armed" : "waiting for store";
        case ChannelState::Programming:
            return "programming";
        case ChannelState::Passed:
            return "passed: take out";
        case ChannelState::Failed:
            return "failed: take out";
        case ChannelState::Lost:
            break;
    }
    return "lost: channel out";
}

}  // namespace

std::string LiveLineText(const ChannelLine& line) {
    std::string text =
        fmt::format("ch {:>2}  {:<8}  {:<17}  ok {}  fail {}  #{}", line.device.channel,
                    line.device.programmer.empty() ? "-" : Printable(line.device.programmer),
                    ShownState(line), line.passed, line.failed,
                    line.lastSerial ? std::to_string(*line.lastSerial) : std::string("-"));
    // The reason goes last, so that a long one does not push the counts out of their columns.
    if ((line.state == ChannelState::Failed || line.state == ChannelState::Lost) &&
        !line.reason.empty())
        text += fmt::format("  ({})", Printable(line.reason));
    if (line.state == ChannelState::Armed && !line.storeWait.empty())
        text += fmt::format("  ({})", Printable(line.storeWait));
    return text;
}

AutoLiveView::AutoLiveView(std::ostream& err, bool terminal, const std::vector<Device>& devices,
                           std::function<int()> columns, bool resultsOnScreen)
    : err_(err),
      terminal_(terminal),
      columns_(std::move(columns)),
      resultsOnScreen_(terminal && resultsOnScreen) {
    for (const Device& device : devices)
        lines_.push_back(ChannelLine{device, ChannelState::Armed, 0, 0, std::nullopt, "", ""});
    std::scoped_lock lock(mutex_);
    Draw();
}

void AutoLiveView::Update(const ChannelLine& line) {
    if (observer_)
        observer_(line);
    std::scoped_lock lock(mutex_);
    for (ChannelLine& shown : lines_) {
        if (shown.device.channel != line.device.channel)
            continue;
        shown = line;
        if (terminal_)
            Draw();
        else
            err_ << LiveLineText(shown) << "\n" << std::flush;
    }
}

void AutoLiveView::WriteAbove(std::ostream& results, const std::string& text) {
    std::scoped_lock lock(mutex_);
    if (!resultsOnScreen_ || !drawn_) {
        results << text << std::flush;
        return;
    }
    // Up to the first live line, clear from there to the end of the screen, write the text where
    // the lines were and draw them again below it.
    err_ << fmt::format("\x1b[{}A\r\x1b[J", lines_.size()) << std::flush;
    results << text << std::flush;
    drawn_ = false;
    Draw();
}

void AutoLiveView::Stop() {
    std::scoped_lock lock(mutex_);
    if (terminal_)
        Draw();
}

void AutoLiveView::Draw() {
    std::string text;
    if (drawn_ && terminal_)
        text += fmt::format("\x1b[{}A", lines_.size());
    const int columns = terminal_ && columns_ ? columns_() : 0;
    for (const ChannelLine& line : lines_)
        text += "\r\x1b[K" + FitToColumns(LiveLineText(line), columns) + "\n";
    if (!terminal_) {
        text.clear();
        for (const ChannelLine& line : lines_)
            text += LiveLineText(line) + "\n";
    }
    err_ << text << std::flush;
    drawn_ = true;
}

}  // namespace tavox::cli
