// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "run_output.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "production_record.h"
#include "record_text.h"
#include "tavoxlink.hpp"

namespace tavox::cli {

// Shows a gang run as text, as one JSON document or through the event stream. Record writes a
// device's text at once and flushes it, so the operator sees it while others still run; in the
// other two forms it writes nothing. Summary closes the run and picks the form: the event stream
// comes first, then JSON, then text.
void RunOutput::Record(const DeviceRecord& record) {
    if (!o_.json && !o_.events && (!o_.quiet || !record.passed))
        *results_ << RecordText(record) << std::flush;
}

void RunOutput::Summary(int count, const GangResult& result, const RunSummary& summary,
                        const std::string& store) {
    // Problems go to stderr in every form, unless the results stream is that same stream: the
    // summary names them too, and they would appear there twice.
    if (results_ != &err_) {
        for (const std::string& problem : summary.problems)
            err_ << "tavox: " << Printable(problem) << "\n";
    }
    if (events_ != nullptr) {
        events_->Summary(summary);
        return;
    }
    if (o_.json) {
        // Without a store the key is still there, with null as its value, so the document keeps
        // its shape.
        nlohmann::ordered_json doc = {
            {"run", summary.run},
            {"programmers", count},
            {"store", store.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(store)}};
        // Starting from array() makes a run without records give [] rather than null.
        nlohmann::ordered_json records = nlohmann::ordered_json::array();
        for (const DeviceRecord& r : result.records)
            records.push_back(RecordFields(r));
        doc["records"] = records;
        doc["summary"] = {{"passed", summary.passed},
                          {"failed", summary.failed},
                          {"total_passed", summary.totalPassed},
                          {"total_failed", summary.totalFailed},
                          {"problems", summary.problems},
                          {"simulated", tavoxlink::UsesVirtualProgrammers()}};
        *results_ << SafeJson(doc) << "\n" << std::flush;
        return;
    }
    *results_ << fmt::format("run {}: {} passed, {} failed", summary.run, summary.passed,
                             summary.failed);
    if (o_.repeat)
        *results_ << fmt::format("  (total {} passed, {} failed)", summary.totalPassed,
                                 summary.totalFailed);
    *results_ << "\n";
    for (const std::string& problem : summary.problems)
        *results_ << fmt::format("run {}: {}\n", summary.run, Printable(problem));
    if (!store.empty())
        *results_ << fmt::format("records in {}{}\n", store, SimulatedMark());
    *results_ << std::flush;
}

}  // namespace tavox::cli
