// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "auto_live_view.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <utility>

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
    if (line.state == ChannelState::Armed && !line.storeWait.empty())
        text += fmt::format("  ({})", Printable(line.storeWait));
    return text;
}

std::string FitToColumns(std::string line, int columns) {
    if (columns <= 0)
        return line;
    // Characters start at every byte that is not a UTF-8 continuation byte. One column is kept
    // free: some terminals wrap as soon as the last one is written.
    int characters = 0;
    for (std::size_t at = 0; at < line.size(); ++at) {
        if ((static_cast<unsigned char>(line[at]) & 0xC0) == 0x80)
            continue;
        if (++characters == columns) {
            line.resize(at);
            break;
        }
    }
    return line;
}

int StderrColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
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
