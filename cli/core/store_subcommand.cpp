// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store_subcommand.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <memory>

#include "app.h"
#include "device_record.h"
#include "engineer_gate.h"
#include "record_store.h"
#include "since_time.h"
#include "store_commands.h"
#include "store_location.h"
#include "store_settings.h"
#include "usage_error.h"

namespace tavox::cli {

// Chooses and opens the record store, then runs the one subcommand that CLI11 marked as parsed,
// with the output format and arguments taken from the options. The report is the last branch and
// needs the most preparation: its options become a filter and a list of groupings first. A wrong
// grouping leaves as a UsageError, so the only status returned is kAllPassed.
int RunStoreCommand(const StoreSubcommands& s, const Options& o, std::ostream& out) {
    const store::ChosenLocation where = store::ChooseLocation(o.db);
    const std::unique_ptr<store::RecordStore> records = store::OpenStore(where.location);
    // JSON wins when both flags are set; text is the default.
    const TableFormat format = o.json  ? TableFormat::json
                               : o.csv ? TableFormat::csv
                                       : TableFormat::text;
    if (s.list->parsed()) {
        ListSeries(*records, where.source, format, out);
    } else if (s.show->parsed()) {
        ShowSeries(*records, where.source, o.seriesName, format, out);
    } else if (s.import->parsed()) {
        // Must stay ahead of ImportSeries, the one branch here that changes a series; the others
        // only print.
        RequireEngineerFor(line::Operation::seriesChange);
        ImportSeries(*records, o.importFile, o.seriesName, out);
    } else if (s.history->parsed()) {
        PrintHistory(*records, where.source, o.historyOf, format, out);
    } else {
        store::ReportFilter filter;
        // Taken once, so that --since and --until are measured from the same moment.
        const auto now = std::chrono::system_clock::now();
        if (!o.since.empty())
            filter.since = ParseReportTime("--since", o.since, now);
        if (!o.until.empty())
            filter.until = ParseReportTime("--until", o.until, now);
        filter.excludeSimulated = !o.includeSimulated;
        // An empty option counts as not given and leaves the filter unset, which is different from
        // filtering by an empty name.
        if (!o.project.empty())
            filter.project = o.project;
        if (!o.reportSeries.empty())
            filter.series = o.reportSeries;
        std::vector<store::Grouping> by;
        for (const std::string& name : o.reportBy) {
            const std::optional<store::Grouping> g = store::GroupingNamed(name);
            if (!g)
                throw UsageError(fmt::format(
                    "--by takes programmer, station, operator, channel, day or hour, not '{}'",
                    Printable(name)));
            // A repeated grouping is dropped and the first order kept: day, station, day becomes
            // day, station.
            if (std::find(by.begin(), by.end(), *g) == by.end())
                by.push_back(*g);
        }
        PrintReport(*records, where.source, filter, by,
                    static_cast<int>(store::ReadStoreSettings().failingSocketBoards), format, out);
    }
    return kAllPassed;
}

}  // namespace tavox::cli
