// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "report_tables.h"

#include <fmt/format.h>

#include <algorithm>

#include "csv_field.h"
#include "device_record.h"

namespace tavox::cli {
namespace {

// Writes a grouped report as aligned tables for a terminal or as CSV. For the terminal,
// PrintFailingSockets and PrintGroupedTables are separate calls, while PrintGroupedCsv writes the
// failing sockets itself. The terminal form leaves out tables that have nothing to show; the CSV
// form writes its headers even without rows, except for the groups, which need a grouping. Means
// arrive in milliseconds: the terminal shows seconds, the CSV keeps milliseconds.
constexpr std::size_t kShortDigits = 12;

// A missing mean gives "-", so that it is not taken for a time of zero; 1234 ms gives "1.23".
std::string Seconds(const std::optional<double>& ms) {
    return ms ? fmt::format("{:.2f}", *ms / 1000.0) : "-";
}

// Rounds to whole milliseconds, 1234.6 to "1235"; a missing mean leaves the cell empty rather than
// 0.
std::string CsvMs(const std::optional<double>& ms) {
    return ms ? fmt::format("{:.0f}", *ms) : "";
}

std::string GroupTitle(const store::GroupedReport& report) {
    std::string title;
    for (const store::Grouping g : report.by)
        title += (title.empty() ? "" : ", ") + std::string(store::GroupingName(g));
    return title;
}

// Joins the keys of one group with two spaces, so that a report with several groupings still fills
// a single table column.
std::string GroupKeys(const store::GroupCount& g) {
    std::string keys;
    for (const std::string& k : g.keys)
        keys += (keys.empty() ? "" : "  ") + Printable(k);
    return keys;
}

}  // namespace

std::string ShortFingerprint(const std::string& fingerprint) {
    return fingerprint.empty() ? "-" : fingerprint.substr(0, kShortDigits);
}

void PrintFailingSockets(const store::GroupedReport& report, std::ostream& out) {
    for (const store::FailingSocket& f : report.failingSockets)
        out << fmt::format(
            "FAILING SOCKET: station {}, programmer {}, channel {}: its last {} "
            "boards failed ({}: {})\n",
            Printable(f.socket.station), Printable(f.socket.programmer), f.socket.channel, f.boards,
            f.lastResult, Printable(f.lastText));
}

void PrintGroupedTables(const store::GroupedReport& report, std::ostream& out) {
    // The first-pass table appears only when some project has unit attempts; then every project is
    // listed, also those without any.
    const bool units = std::any_of(report.yields.begin(), report.yields.end(),
                                   [](const store::UnitYield& y) { return y.unitAttempts != 0; });
    if (units)
        out << fmt::format("\n{:<20} {:<17} {:>6} {:>8} {:>7} {:>8} {:>16}\n", "first pass",
                           "counted by", "units", "passed", "rework", "devices",
                           "first-pass yield");
    // An empty vector stands in when the table is not shown, which skips the loop. The passed
    // column adds units and devices, so it fits either way of counting. The yield is a fraction,
    // 0.975 printing as "97.5 %"; its 14 places and the " %" together fill the 16 of the heading.
    for (const store::UnitYield& y : units ? report.yields : std::vector<store::UnitYield>{})
        out << fmt::format("{:<20} {:<17} {:>6} {:>8} {:>7} {:>8} {:>14.1f} %\n",
                           Printable(y.project), y.Basis(), y.units,
                           y.unitsFirstPassed + y.devicesPassed, y.reworks, y.devices,
                           100.0 * y.FirstPassYield());
    if (!report.by.empty()) {
        out << fmt::format("\n{:<30} {:>8} {:>8} {:>9} {:>9} {:>10}\n", "by " + GroupTitle(report),
                           "passed", "failed", "step s", "cycle s", "operator s");
        for (const store::GroupCount& g : report.groups)
            out << fmt::format("{:<30} {:>8} {:>8} {:>9} {:>9} {:>10}\n", GroupKeys(g), g.passed,
                               g.failed, Seconds(g.meanDurationMs), Seconds(g.meanPresentToDoneMs),
                               Seconds(g.meanDoneToGoneMs));
    }
    if (!report.failures.empty()) {
        out << fmt::format("\n{:<50} {:>8}\n", "failures", "records");
        // The reason is formatted first so that the width of 50 covers all of it; a longer one is
        // not cut but pushes its count to the right.
        for (const store::FailureReason& f : report.failures)
            out << fmt::format("{:<50} {:>8}\n",
                               fmt::format("{} ({}): {}", f.result, f.code, Printable(f.text)),
                               f.records);
    }
    // Writes one row of the times table, or nothing when no record has that time. The longest time
    // is a whole number of milliseconds, hence the cast for Seconds.
    const auto spread = [&](const char* name, const store::TimeSpread& s) {
        if (s.records != 0)
            out << fmt::format("{:<20} {:>8} {:>8} {:>9}\n", name, s.records, Seconds(s.meanMs),
                               s.longestMs ? Seconds(static_cast<double>(*s.longestMs)) : "-");
    };
    // Step times decide on the whole table: without them the two board rows are not shown either.
    if (report.duration.records != 0) {
        out << fmt::format("\n{:<20} {:>8} {:>8} {:>9}\n", "times", "records", "mean s",
                           "longest s");
        spread("step", report.duration);
        spread("board in to done", report.presentToDone);
        spread("done to board out", report.doneToGone);
    }
    if (!report.fingerprints.empty()) {
        out << fmt::format("\n{:<20} {:<12} {:>8} {:>8}\n", "releases", "fingerprint", "passed",
                           "failed");
        for (const store::FingerprintCount& f : report.fingerprints)
            out << fmt::format("{:<20} {:<12} {:>8} {:>8}\n", Printable(f.project),
                               ShortFingerprint(f.fingerprint), f.passed, f.failed);
    }
}

// Each table starts with a blank line and its own header, because the tables differ in their
// columns; a reader can split the output at the blank lines.
void PrintGroupedCsv(const store::GroupedReport& report, std::ostream& out) {
    out << "\nfailing socket station,programmer,channel,failed boards,result,text\n";
    for (const store::FailingSocket& f : report.failingSockets)
        out << fmt::format("{},{},{},{},{},{}\n", CsvField(f.socket.station),
                           CsvField(f.socket.programmer), f.socket.channel, f.boards, f.lastResult,
                           CsvField(f.lastText));
    out << "\nproject,counted by,units,units first passed,unit attempts,reworks,devices,"
           "devices passed,first-pass yield\n";
    // Every project gets a row here, with or without unit attempts. The yield stays a fraction
    // with four decimals, 0.9750 where the terminal has 97.5 %.
    for (const store::UnitYield& y : report.yields)
        out << fmt::format("{},{},{},{},{},{},{},{},{:.4f}\n", CsvField(y.project), y.Basis(),
                           y.units, y.unitsFirstPassed, y.unitAttempts, y.reworks, y.devices,
                           y.devicesPassed, y.FirstPassYield());
    if (!report.by.empty()) {
        out << "\n";
        // The header has one column for each grouping before the five fixed ones. The rows write
        // their keys in the same place, so a group's keys must match report.by in number and
        // order.
        for (const store::Grouping g : report.by)
            out << store::GroupingName(g) << ",";
        out << "passed,failed,mean step ms,mean cycle ms,mean operator ms\n";
        for (const store::GroupCount& g : report.groups) {
            for (const std::string& k : g.keys)
                out << CsvField(k) << ",";
            out << fmt::format("{},{},{},{},{}\n", g.passed, g.failed, CsvMs(g.meanDurationMs),
                               CsvMs(g.meanPresentToDoneMs), CsvMs(g.meanDoneToGoneMs));
        }
    }
    out << "\ncode,result,text,records\n";
    for (const store::FailureReason& f : report.failures)
        out << fmt::format("{},{},{},{}\n", f.code, f.result, CsvField(f.text), f.records);
    out << "\ntime,records,mean ms,longest ms\n";
    // The pairs hold pointers, so no TimeSpread is copied. All three rows are written, even with
    // zero records.
    for (const auto& [name, s] :
         {std::pair{"step", &report.duration}, std::pair{"board in to done", &report.presentToDone},
          std::pair{"done to board out", &report.doneToGone}})
        out << fmt::format("{},{},{},{}\n", name, s->records, CsvMs(s->meanMs),
                           s->longestMs ? std::to_string(*s->longestMs) : "");
    out << "\nproject,fingerprint,passed,failed\n";
    // The fingerprint is written in full, so it can be compared exactly; the terminal table
    // shortens it.
    for (const store::FingerprintCount& f : report.fingerprints)
        out << fmt::format("{},{},{},{}\n", CsvField(f.project), f.fingerprint, f.passed, f.failed);
}

}  // namespace tavox::cli
