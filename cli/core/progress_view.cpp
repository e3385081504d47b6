// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "progress_view.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace tavox::cli {

// Shows the devices' progress as plain log lines or as a board of bars redrawn in place. For the
// board, reports from the steps only change a channel's row under the mutex, and a single painter
// thread turns the rows into frames. The painter starts with the first Started and ends in Stop,
// which draws the final state and empties the board for a later step.
std::string BarLine(const Device& device, double fraction, std::string_view text, int width) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    // Adding 0.5 rounds to the nearest character: 0.4 of 24 is 9.6 and fills 10, leaving 14
    // dashes. Without the clamp above, a fraction over 1 would make the dash count negative and
    // the cast would turn it into a huge length.
    const int filled = static_cast<int>(fraction * width + 0.5);
    return fmt::format("ch {:>2}  {:<8}  [{}{}] {:>3}%  {}", device.channel,
                       Printable(device.programmer),
                       std::string(static_cast<std::size_t>(filled), '#'),
                       std::string(static_cast<std::size_t>(width - filled), '-'),
                       static_cast<int>(fraction * 100 + 0.5), Printable(text));
}

void PlainProgress::Started(const Device& device, std::string_view action) {
    // Only the steps that take a while announce themselves; the others report when done.
    if (action != "download" && action != "program" && action != "verify" && action != "erase" &&
        action != "readback")
        return;
    const std::scoped_lock lock(mutex_);
    out_ << fmt::format("ch {:>2}  {:<8}  {} ...\n", device.channel, Printable(device.programmer),
                        action)
         << std::flush;
}

void PlainProgress::Phase(const Device& device, const Outcome& status, double) {
    const std::scoped_lock lock(mutex_);
    out_ << fmt::format("ch {:>2}  {:<8}  {}\n", device.channel, Printable(device.programmer),
                        Printable(status.text))
         << std::flush;
}

void TerminalProgress::Started(const Device& device, std::string_view action) {
    const std::scoped_lock lock(mutex_);
    // Replaces the whole row, so a channel's next action starts again at 0 and counts as running.
    rows_[device.channel] = {device, 0.0, std::string(action) + " ..."};
    if (!painter_.joinable()) {
        painter_ = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                Draw();
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
}

void TerminalProgress::Phase(const Device& device, const Outcome& status, double fraction) {
    const std::scoped_lock lock(mutex_);
    Row& row = rows_[device.channel];
    row.device = device;
    // Keeps the bar from running backwards: 0.6 followed by 0.4 stays at 0.6.
    row.fraction = std::max(row.fraction, fraction);
    row.text = status.text;
}

void TerminalProgress::Finished(const DeviceRecord& record) {
    const std::scoped_lock lock(mutex_);
    Row& row = rows_[record.channel];
    // A failed device's bar stays where it stopped.
    row.fraction = record.passed ? 1.0 : row.fraction;
    row.running = false;
    row.text = fmt::format("{} {}", record.passed ? "PASS" : "FAIL", record.outcome.text);
}

void TerminalProgress::Stop() {
    // The join must come before the lock below: the painter takes the same mutex in Draw, and
    // joining while holding it could wait forever. A repeated Stop, such as the destructor's,
    // finds no thread and draws nothing.
    if (painter_.joinable()) {
        painter_.request_stop();
        painter_.join();
        Draw();
    }
    const std::scoped_lock lock(mutex_);
    rows_.clear();
    // With 0 the next board starts below the finished one instead of moving up over it.
    drawnRows_ = 0;
}

void TerminalProgress::Draw() {
    const std::scoped_lock lock(mutex_);
    std::string frame;
    if (drawnRows_ > 0)
        frame += fmt::format("\x1b[{}A", drawnRows_);  // back to the board's first line
    // A turning mark shows that a long phase is still alive.
    static constexpr char kSpinner[] = {'|', '/', '-', '\\'};
    const char mark = kSpinner[frame_++ % 4];
    // Below 80 columns the bar gives up room for the text, down to 8 characters.
    const int columns = columns_ ? columns_() : 0;
    // 70 columns give a bar of 14 and 60 give the minimum of 8; from 80 on, or with the width
    // unknown, it is 24.
    const int bar = columns > 0 && columns < 80 ? std::max(8, columns - 56) : 24;
    for (const auto& [channel, row] : rows_) {
        const std::string text = row.running ? std::string(1, mark) + " " + row.text : row.text;
        // Each row must stay on one terminal line: a wrapped row would take two, and moving up by
        // the number of rows would stop short of the board's top.
        frame += "\r\x1b[2K" + FitToColumns(BarLine(row.device, row.fraction, text, bar), columns) +
                 "\n";
    }
    drawnRows_ = static_cast<int>(rows_.size());
    out_ << frame << std::flush;
}

}  // namespace tavox::cli
