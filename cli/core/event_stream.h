// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// --events: one JSON object per line on standard output as things happen, for a test executive
// that follows a run live. Every object has "event" and "time"; the kinds are
//   run      a gang run begins: run, programmers (found), devices [{channel, programmer}]
//   started  a device begins a step: channel, programmer, action
//   phase    a device's step reports progress: channel, programmer, action, result, code, text,
//            fraction (0 to 1)
//   record   a device ended a step: the record's fields, as in --json and the JSON-lines log
//   summary  a gang run ended: run, passed, failed, total_passed, total_failed, problems
// and on an unattended line (tavox auto), with channel and programmer:
//   present  a board is in the socket (two agreeing reads)
//   done     its cycle ended: passed, present_to_done_ms, result, code, text
//   gone     the board is out: done_to_gone_ms
//   lost     the channel is out: result, code, text
#pragma once

#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "step.h"

namespace tavox::cli {

struct RunSummary {
    int run = 0;
    int passed = 0;
    int failed = 0;
    int totalPassed = 0;
    int totalFailed = 0;
    std::vector<std::string> problems;  // failures of the run itself: the log, the serial state
};

class EventStream final : public ProgressSink {
  public:
    explicit EventStream(std::ostream& out) : out_(out) {}

    void RunStarted(int run, int programmers, const std::vector<Device>& devices);
    void Started(const Device& device, std::string_view action) override;
    void Phase(const Device& device, const Outcome& status, double fraction) override;
    void Finished(const DeviceRecord& record) override;
    void Summary(const RunSummary& summary);
    // An unattended line's event of this kind, with its own fields after channel and programmer.
    void Board(const Device& device, std::string_view kind, const nlohmann::ordered_json& fields);

  private:
    void Emit(nlohmann::ordered_json event);

    std::ostream& out_;
    std::mutex mutex_;
    std::map<int, std::string> actions_;  // by channel
};

}  // namespace tavox::cli
