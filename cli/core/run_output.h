// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What a gang run shows of itself on the results stream: a line per device record, then the
// summary as text, as a --json document or as an --events line; problems also on stderr.
#pragma once

#include <ostream>
#include <string>

#include "command_line.h"
#include "device_record.h"
#include "event_stream.h"
#include "gang.h"

namespace tavox::cli {

class RunOutput {
  public:
    // `results` takes record lines, documents and summaries; `events` is the --events stream
    // (null without it), which shows the records itself.
    RunOutput(const Options& o, std::ostream& results, std::ostream& err, EventStream* events)
        : o_(o), results_(&results), err_(err), events_(events) {}

    // A device's record line, as it is done: none with --json or --events, and with --quiet
    // only for a device that failed.
    void Record(const DeviceRecord& record);

    // The run's summary over `count` programmers, naming the record store `store` (empty: none).
    void Summary(int count, const GangResult& result, const RunSummary& summary,
                 const std::string& store);

  private:
    const Options& o_;
    std::ostream* results_;
    std::ostream& err_;
    EventStream* events_;
};

}  // namespace tavox::cli
