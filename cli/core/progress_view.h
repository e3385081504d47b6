// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// How the devices' progress shows: a bar per channel on a terminal, plain lines otherwise,
// nothing for machine output.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>

#include "step.h"
#include "terminal_width.h"

namespace tavox::cli {

// "ch 3  5A170004  [########------------]  40%  prog Flash", `width` characters of bar.
std::string BarLine(const Device& device, double fraction, std::string_view text, int width);

class SilentProgress final : public ProgressSink {
  public:
    void Started(const Device&, std::string_view) override {}
    void Phase(const Device&, const Outcome&, double) override {}
    void Finished(const DeviceRecord&) override {}
};

// One line per phase as it is seen: for logs and pipes.
class PlainProgress final : public ProgressSink {
  public:
    explicit PlainProgress(std::ostream& out) : out_(out) {}
    void Started(const Device& device, std::string_view action) override;
    void Phase(const Device& device, const Outcome& status, double fraction) override;
    void Finished(const DeviceRecord&) override {}

  private:
    std::ostream& out_;
    std::mutex mutex_;
};

// A board of bars, one per channel, redrawn in place ten times a second while a step runs. Each
// row is cut short of the terminal's width, asked before each redraw (`columns`, 0 for unknown).
class TerminalProgress final : public ProgressSink {
  public:
    explicit TerminalProgress(std::ostream& out, std::function<int()> columns = StderrColumns)
        : out_(out), columns_(std::move(columns)) {}
    ~TerminalProgress() override { Stop(); }
    void Started(const Device& device, std::string_view action) override;
    void Phase(const Device& device, const Outcome& status, double fraction) override;
    void Finished(const DeviceRecord& record) override;
    // Draws the board a last time and leaves it on the screen.
    void Stop();

  private:
    struct Row {
        Device device;
        double fraction = 0;
        std::string text;
        bool running = true;
    };
    void Draw();

    std::ostream& out_;
    std::function<int()> columns_;
    std::mutex mutex_;
    std::map<int, Row> rows_;
    int drawnRows_ = 0;
    unsigned frame_ = 0;
    std::jthread painter_;
};

}  // namespace tavox::cli
