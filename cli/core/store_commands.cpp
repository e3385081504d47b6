// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store_commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <ostream>

#include "csv_field.h"
#include "device_record.h"
#include "report_tables.h"
#include "state_import.h"
#include "store/store_json.h"
#include "usage_error.h"

namespace tavox::cli {
namespace {

using Json = nlohmann::ordered_json;
using line::SeriesJson;

// Prints the series and the report of a record store as text, JSON or CSV, and carries an old
// serial state file over into a series. Where a function has a JSON or CSV branch, that branch
// writes its whole output and returns, so the text layout is what remains at the end. Text output
// opens with StoreLine, which names the store and why it was chosen; the CSV tables hold no such
// line, so they start directly with their column names. Text from the store goes through CsvField
// for CSV and mostly through Printable for the tables. Nothing is kept between calls: every
// function reads the store afresh and writes to the stream it is given.
std::string EndText(const store::Series& s) {
    // A series without an end shows "-" here, while the CSV of ListSeries leaves the field empty.
    return s.end ? std::to_string(*s.end) : "-";
}

// As every JSON tavox writes: escaped, so no text from a card reaches a terminal as a control.
std::string Dump(const Json& j) {
    return SafeJson(j);
}

void StoreLine(store::RecordStore& store, const std::string& source, std::ostream& out) {
    out << fmt::format("store {} ({})\n", store.Location(), source);
}

}  // namespace

void ListSeries(store::RecordStore& store, const std::string& source, TableFormat format,
                std::ostream& out) {
    const std::vector<store::Series> all = store.ListSeries();
    if (format == TableFormat::json) {
        // Made an array explicitly: a default Json is null, and a store without series would then
        // print null instead of [].
        Json list = Json::array();
        for (const store::Series& s : all)
            list.push_back(SeriesJson(s));
        // nlohmann reads a braced list of pairs that start with a string as an object, so this is
        // one object with the keys "store" and "series" in that order.
        out << Dump({{"store", store.Location()}, {"series", list}}) << "\n";
        return;
    }
    if (format == TableFormat::csv) {
        // The column names are written even when no series follows, so the output keeps its shape
        // for a store that is still empty.
        out << "name,start,step,end,next,issued,used,returned\n";
        for (const store::Series& s : all)
            out << fmt::format("{},{},{},{},{},{},{},{}\n", CsvField(s.name), s.start, s.step,
                               s.end ? std::to_string(*s.end) : "", s.next, s.issued, s.used,
                               s.returned);
        return;
    }
    StoreLine(store, source, out);
    // Tested after StoreLine, so the reader also learns which store it is that holds no series.
    if (all.empty()) {
        out << "no series yet: the first program run with --serial makes one\n";
        return;
    }
    // The widths here and in the row format below must stay equal. They are minimum widths: a name
    // over 16 characters is not cut but pushes the rest of its row to the right.
    out << fmt::format("{:<16} {:>12} {:>6} {:>12} {:>12} {:>8} {:>8} {:>8}\n", "series", "start",
                       "step", "end", "next", "issued", "used", "returned");
    for (const store::Series& s : all)
        out << fmt::format("{:<16} {:>12} {:>6} {:>12} {:>12} {:>8} {:>8} {:>8}\n",
                           Printable(s.name), s.start, s.step, EndText(s), s.next, s.issued, s.used,
                           s.returned);
}

void ShowSeries(store::RecordStore& store, const std::string& source, const std::string& name,
                TableFormat format, std::ostream& out) {
    const std::optional<store::Series> s = store.FindSeries(name);
    // Thrown before anything is written to `out`, so an unknown name leaves no partial output.
    if (!s)
        throw UsageError(fmt::format("there is no series '{}' in {}", name, store.Location()));
    if (format == TableFormat::json) {
        Json doc = SeriesJson(*s);
        // Added to the object of the series itself, not wrapped around it as in the list, so the
        // fields of the series stay at the top level.
        doc["store"] = store.Location();
        out << Dump(doc) << "\n";
        return;
    }
    StoreLine(store, source, out);
    out << fmt::format(
        "series    {}\nstart     {}\nstep      {}\nend       {}\nnext      {}\nissued    {} "
        "(outcome unknown or still running: never handed out again)\nused      {}\nreturned  "
        "{} (to be handed out again, lowest first)\n",
        Printable(s->name), s->start, s->step, EndText(*s), s->next, s->issued, s->used,
        s->returned);
    if (s->imported)
        out << "imported  from a serial state file\n";
}

void ImportSeries(store::RecordStore& store, const std::string& file, const std::string& name,
                  std::ostream& out) {
    // Read before the store is touched: an exception from the reading leaves the store as it was.
    const OldSerialState old = ReadOldSerialState(file);
    // The series is described without an end. The next number and the returned ones go in
    // separately, so numbering goes on where the old file stopped instead of at its start.
    store.Import({name, old.start, old.step, std::nullopt}, old.next, old.returned);
    out << fmt::format(
        "imported {} into the series '{}' of {}: next number {}, {} returned numbers\n"
        "From now on give --series {} instead of --serial-state.\n",
        file, name, store.Location(), old.next, old.returned.size(), name);
}

void PrintReport(store::RecordStore& store, const std::string& source,
                 const store::ReportFilter& filter, const std::vector<store::Grouping>& by,
                 int failingBoards, TableFormat format, std::ostream& out) {
    if (format == TableFormat::json) {
        // ReportJson gets the store and the filter and makes its own report, so the two reports
        // below are made only for CSV and text.
        out << line::JsonText(line::ReportJson(store, filter, by, failingBoards)) << "\n";
        return;
    }
    const store::Report report = store.MakeReport(filter);
    const store::GroupedReport grouped = store.MakeGroupedReport(filter, by, failingBoards);
    if (format == TableFormat::csv) {
        // The CSV is several tables in one stream, each with its own column names; a blank line
        // sets the series table apart from what comes before it.
        out << "project,action,result,passed,devices\n";
        for (const store::ResultCount& r : report.results)
            out << fmt::format("{},{},{},{},{}\n", CsvField(r.project), CsvField(r.action),
                               r.result, r.passed ? "yes" : "no", r.devices);
        PrintGroupedCsv(grouped, out);
        out << "\nseries,issued,used,returned\n";
        for (const store::Series& s : report.series)
            out << fmt::format("{},{},{},{}\n", CsvField(s.name), s.issued, s.used, s.returned);
        return;
    }
    StoreLine(store, source, out);
    // Printed ahead of the filter and the tables, so that a failing socket is seen first.
    PrintFailingSockets(grouped, out);
    // Written only when a filter is set. With just the project A1 it reads "since the start,
    // project A1, series any".
    if (filter.since || filter.until || filter.project || filter.series)
        out << fmt::format(
            "since {}{}, project {}, series {}\n", filter.since.value_or("the start"),
            filter.until ? ", until " + *filter.until : std::string(),
            Printable(filter.project.value_or("any")), Printable(filter.series.value_or("any")));
    out << (filter.excludeSimulated
                ? "records made on virtual programmers left out (--include-simulated counts "
                  "them)\n"
                : "records made on virtual programmers included\n");
    // An empty result list does not end the report; the tables below each depend on their own
    // data.
    if (report.results.empty())
        out << "no records\n";
    else
        out << fmt::format("\n{:<20} {:<9} {:<16} {:<6} {:>8}\n", "project", "action", "result",
                           "passed", "devices");
    for (const store::ResultCount& r : report.results)
        out << fmt::format("{:<20} {:<9} {:<16} {:<6} {:>8}\n", Printable(r.project), r.action,
                           r.result, r.passed ? "yes" : "no", r.devices);
    if (!report.projects.empty())
        out << fmt::format("\n{:<20} {:>8} {:>8} {:>16}  {}\n", "programming", "passed", "failed",
                           "first-pass yield", "counted by");
    for (const store::ProjectYield& p : report.projects) {
        // By unit where the records name one, by device where they do not.
        const auto y =
            std::find_if(grouped.yields.begin(), grouped.yields.end(),
                         [&](const store::UnitYield& u) { return u.project == p.project; });
        // FirstPassYield is a fraction, so 0.9 prints as 90.0 %. The number takes 14 columns and "
        // %" two more, which fills the 16 of the heading. The passed and failed columns come from
        // `p` even when the yield is counted by unit, so the percentage need not follow from them.
        // `y` may be end() and must be tested before each use.
        out << fmt::format(
            "{:<20} {:>8} {:>8} {:>14.1f} %  {}\n", Printable(p.project), p.passed, p.failed,
            100.0 * (y != grouped.yields.end() ? y->FirstPassYield() : p.FirstPassYield()),
            y != grouped.yields.end() ? y->Basis() : "devices");
    }
    PrintGroupedTables(grouped, out);
    if (!report.series.empty())
        out << fmt::format("\n{:<16} {:>8} {:>8} {:>8}\n", "serial numbers", "issued", "used",
                           "returned");
    for (const store::Series& s : report.series)
        out << fmt::format("{:<16} {:>8} {:>8} {:>8}\n", Printable(s.name), s.issued, s.used,
                           s.returned);
}

}  // namespace tavox::cli
