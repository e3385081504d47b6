// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "auto_live_view.h"

#include <fmt/format.h>

#include "device_record.h"

namespace tavox::cli {

using unattended::ChannelState;

std::string LiveLineText(const ChannelLine& line) {
    std::string state = fmt::format("{}: {}", unattended::ChannelStateName(line.state),
                                    unattended::ChannelPrompt(line.state));
    if (line.state == ChannelState::Armed || line.state == ChannelState::Programming)
        state = unattended::ChannelStateName(line.state);
    std::string text = fmt::format(
        "ch {:>2}  {:<8}  {:<30}  passed {}  failed {}  last serial {}", line.device.channel,
        line.device.programmer.empty() ? "-" : Printable(line.device.programmer), state,
        line.passed, line.failed,
        line.lastSerial ? std::to_string(*line.lastSerial) : std::string("-"));
    // The reason goes last, so that a long one does not push the counts out of their columns.
    if ((line.state == ChannelState::Failed || line.state == ChannelState::Lost) &&
        !line.reason.empty())
        text += fmt::format("  ({})", Printable(line.reason));
    return text;
}

AutoLiveView::AutoLiveView(std::ostream& err, bool terminal, const std::vector<Device>& devices)
    : err_(err), terminal_(terminal) {
    for (const Device& device : devices)
        lines_.push_back(ChannelLine{device, ChannelState::Armed, 0, 0, std::nullopt, ""});
    std::scoped_lock lock(mutex_);
    Draw();
}

void AutoLiveView::Update(const ChannelLine& line) {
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

void AutoLiveView::Stop() {
    std::scoped_lock lock(mutex_);
    if (terminal_)
        Draw();
}

void AutoLiveView::Draw() {
    std::string text;
    if (drawn_ && terminal_)
        text += fmt::format("\x1b[{}A", lines_.size());
    for (const ChannelLine& line : lines_)
        text += "\r\x1b[K" + LiveLineText(line) + "\n";
    if (!terminal_) {
        text.clear();
        for (const ChannelLine& line : lines_)
            text += LiveLineText(line) + "\n";
    }
    err_ << text << std::flush;
    drawn_ = true;
}

}  // namespace tavox::cli
