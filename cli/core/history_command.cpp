// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// tavox history: every attempt on one board or serial number, oldest first.
#include <fmt/format.h>

#include <ostream>

#include "csv_field.h"
#include "device_record.h"
#include "report_tables.h"
#include "store/history_json.h"
#include "store/store_json.h"
#include "store_commands.h"

namespace tavox::cli {
namespace {

// Prints the attempts a store holds for one unit or serial number as JSON, CSV or text. JSON is
// built by the line layer from the store itself, so that path returns before the query here; CSV
// and text share one query and loop over its records. The two tables fill gaps differently: a
// record without a serial number has an empty field in CSV and a dash in text.
std::string SerialText(const store::ProductionRecord& r) {
    return r.serial ? fmt::format("{}", *r.serial) : "-";
}

// Phases follow the action in brackets, and an action without phases stands alone: "program" with
// phases "a;b" gives "program (a;b)", without them just "program".
std::string Steps(const store::ProductionRecord& r) {
    std::string steps = r.action;
    if (!r.phases.empty())
        steps += " (" + r.phases + ")";
    return steps;
}

}  // namespace

void PrintHistory(store::RecordStore& store, const std::string& source,
                  const std::string& unitOrSerial, TableFormat format, std::ostream& out) {
    if (format == TableFormat::json) {
        out << line::JsonText(line::HistoryJson(store, unitOrSerial)) << "\n";
        return;
    }
    const std::vector<store::ProductionRecord> attempts = store.History(unitOrSerial);
    // The header goes out even when no attempt matches, so a script gets a table without rows
    // instead of the sentence the text form prints.
    if (format == TableFormat::csv) {
        out << "started,station,programmer,channel,operator,project,fingerprint,unit,rework,"
               "serial,action,phases,result,code,text,passed,simulated\n";
        // The seventeen values follow the header's columns one for one; a new column needs its
        // name, its placeholder and its argument at the same position.
        for (const store::ProductionRecord& r : attempts)
            out << fmt::format(
                "{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{}\n", r.started,
                CsvField(r.station), CsvField(r.programmer), r.channel, CsvField(r.operatorLogin),
                CsvField(r.project), r.fingerprint, CsvField(r.unit), r.rework ? "yes" : "no",
                r.serial ? SerialText(r) : "", r.action, CsvField(r.phases), r.result, r.code,
                CsvField(r.text), r.passed ? "yes" : "no", r.simulated ? "yes" : "no");
        return;
    }
    out << fmt::format("store {} ({})\n", store.Location(), source);
    if (attempts.empty()) {
        out << fmt::format("no attempt on {}: no record names it as its unit or serial number\n",
                           Printable(unitOrSerial));
        return;
    }
    out << fmt::format("{} {} on {}\n", attempts.size(),
                       attempts.size() == 1 ? "attempt" : "attempts", Printable(unitOrSerial));
    for (const store::ProductionRecord& r : attempts) {
        // The rework and simulated marks take up room only when set, so an ordinary attempt ends
        // its second line at the serial number.
        out << fmt::format(
            "\n{}  {}  station {}, programmer {}, channel {}, operator {}\n"
            "  project {} (release {}), unit {}, serial {}{}{}\n"
            "  {}: {} ({}) {}\n",
            r.started, r.passed ? "PASSED" : "FAILED", Printable(r.station),
            Printable(r.programmer.empty() ? "-" : r.programmer), r.channel,
            Printable(r.operatorLogin), Printable(r.project), ShortFingerprint(r.fingerprint),
            Printable(r.unit.empty() ? "-" : r.unit), SerialText(r), r.rework ? ", rework" : "",
            r.simulated ? ", simulated" : "", Printable(Steps(r)), r.result, r.code,
            Printable(r.text));
    }
}

}  // namespace tavox::cli
