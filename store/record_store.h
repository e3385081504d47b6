// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The record store: serial number series and a production record per device and step, kept in
// one database (SQLite on one PC, PostgreSQL for a line of stations). Hosts see only this
// interface; OpenStore() picks the back end from a location.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavox::store {

struct SeriesDefinition {
    std::string name = "default";
    std::uint64_t start = 0;
    std::uint64_t step = 1;
    std::optional<std::uint64_t> end;  // the last number that may be issued
};

struct Series {
    std::string name;
    std::uint64_t start = 0;
    std::uint64_t step = 1;
    std::optional<std::uint64_t> end;
    std::uint64_t next = 0;  // the first number never issued
    bool imported = false;   // continues a serial state file
    // Numbers by their present state.
    std::uint64_t issued = 0;
    std::uint64_t used = 0;
    std::uint64_t returned = 0;
};

// Who gets a number: written beside it when it is issued.
struct Recipient {
    std::string programmer;
    int channel = 0;
    std::string station;
    std::string project;
};

enum class NumberFate {
    used,     // the overwrite block may have reached the chip
    returned  // provably never reached a chip: the number may be issued again
};

struct Settlement {
    std::uint64_t number = 0;
    NumberFate fate = NumberFate::used;
};

// One device in one step.
// A field added here is a field of the spool's entries too (record_spool.cpp).
struct ProductionRecord {
    std::string started;  // UTC, "2026-12-14T16:05:05.123Z"
    std::string ended;
    std::string station;
    std::string operatorLogin;
    std::string version;
    std::string programmer;
    int channel = 0;
    std::string action;
    std::string project;
    std::string series;  // empty without a serial number
    std::optional<std::uint64_t> serial;
    std::string phases;  // status texts of a cycle, ';' between them
    std::string result;  // the result code's name
    int code = 0;
    std::string text;
    bool passed = false;
    std::int64_t durationMs = 0;
    std::string data;  // what the step read, as JSON
    // An unattended line's operator time: from the board's arrival in the socket to the end of
    // its cycle, and from that end until the board was taken out. Empty for clicked runs, and
    // the second for a board still in the socket when the run ended.
    std::optional<std::int64_t> presentToDoneMs;
    std::optional<std::int64_t> doneToGoneMs;
    // Made on virtual programmers (TAVOX_SIM): no chip was touched, so reports leave it out
    // unless asked.
    bool simulated = false;
    // Unique to this record, given before its first delivery: the store keeps a record that
    // arrives twice (from the spool, after a delivery whose answer was lost) once. Empty: none.
    std::string id;
    // The board: the text of its label as the operator scanned it or the run named it. Empty:
    // none was given.
    std::string unit;
    // The board was programmed again on purpose after it had passed.
    bool rework = false;
    // The release the programmer's card held (the project's fingerprint, whole). Empty: not
    // known.
    std::string fingerprint;
};

// One socket of a line: the programmer on a station's channel.
struct Socket {
    std::string station;
    std::string programmer;
    int channel = 0;
};

struct ReportFilter {
    std::optional<std::string> since;  // UTC time as in ProductionRecord
    std::optional<std::string> project;
    std::optional<std::string> series;
    std::optional<std::string> until;  // records that ended before it
    // Leaves out the records made on virtual programmers, as `tavox report` does unless asked.
    bool excludeSimulated = false;
};

struct ResultCount {
    std::string project;
    std::string action;
    std::string result;
    bool passed = false;
    std::int64_t devices = 0;
};

struct ProjectYield {
    std::string project;
    std::int64_t passed = 0;  // program steps that passed
    std::int64_t failed = 0;
    // Programmed devices that passed at the first attempt: every failed attempt counts as a
    // device that did not.
    double FirstPassYield() const {
        return passed + failed == 0 ? 0.0 : static_cast<double>(passed) / (passed + failed);
    }
};

struct Report {
    std::vector<ResultCount> results;  // by project, action, result
    std::vector<ProjectYield> projects;
    std::vector<Series> series;  // numbers issued in the period, by state
};

// What a report may group its records by, as `tavox report --by` names them.
enum class Grouping { programmer, station, operatorLogin, channel, day, hour };

// The records of one group: its keys in the order of the groupings asked for.
struct GroupCount {
    std::vector<std::string> keys;
    std::int64_t passed = 0;
    std::int64_t failed = 0;
    // Means over the records that have them: the step's own time, and an unattended line's
    // cycle (board in to done) and operator (done to board out) times.
    std::optional<double> meanDurationMs;
    std::optional<double> meanPresentToDoneMs;
    std::optional<double> meanDoneToGoneMs;
};

// Why records failed: one result code and text with how often, the most frequent first.
struct FailureReason {
    int code = 0;
    std::string result;
    std::string text;
    std::int64_t records = 0;
};

// How long boards took, over the records that have each time.
struct TimeSpread {
    std::int64_t records = 0;
    std::optional<double> meanMs;
    std::optional<std::int64_t> longestMs;
};

// First-pass yield of a project's program steps counted by board: a unit counts once, by its
// first program attempt ever (one before the period leaves it out); records without a unit
// count each as a device, as before units.
struct UnitYield {
    std::string project;
    std::int64_t units = 0;  // units first programmed in the period
    std::int64_t unitsFirstPassed = 0;
    std::int64_t unitAttempts = 0;  // every program attempt on a unit
    std::int64_t reworks = 0;       // attempts marked rework
    std::int64_t devices = 0;       // program attempts without a unit
    std::int64_t devicesPassed = 0;
    double FirstPassYield() const {
        const std::int64_t all = units + devices;
        return all == 0 ? 0.0 : static_cast<double>(unitsFirstPassed + devicesPassed) / all;
    }
    // "units", "devices" or "units and devices": what the yield counted.
    std::string Basis() const {
        return units != 0 && devices != 0 ? "units and devices" : units != 0 ? "units" : "devices";
    }
};

// The records of one release of a project.
struct FingerprintCount {
    std::string project;
    std::string fingerprint;  // empty: records that name none
    std::int64_t passed = 0;
    std::int64_t failed = 0;
};

// A socket whose latest boards all failed.
struct FailingSocket {
    Socket socket;
    std::int64_t boards = 0;  // how many of its latest failed, at least the setting
    std::string lastResult;
    std::string lastText;
};

// A report of what went wrong, beside Report's counts.
struct GroupedReport {
    std::vector<Grouping> by;
    std::vector<GroupCount> groups;  // ordered by their keys
    std::vector<FailureReason> failures;
    TimeSpread duration;
    TimeSpread presentToDone;
    TimeSpread doneToGone;
    std::vector<UnitYield> yields;  // by project
    std::vector<FingerprintCount> fingerprints;
    std::vector<FailingSocket> failingSockets;
};

class RecordStore {
  public:
    virtual ~RecordStore() = default;

    // Where the store is, fit to print: a URI without its password.
    virtual const std::string& Location() const = 0;

    // The series, created on first use. A stored series with another start, step or end is a
    // StoreRefusal that names the stored values.
    virtual Series OpenSeries(const SeriesDefinition& wanted) = 0;
    virtual std::optional<Series> FindSeries(std::string_view name) = 0;
    virtual std::vector<Series> ListSeries() = 0;

    // One number per recipient, in order, returned numbers first (lowest first), all recorded
    // `issued` in one transaction. Too few numbers left is a StoreRefusal and issues none.
    virtual std::vector<std::uint64_t> Issue(std::string_view series,
                                             const std::vector<Recipient>& recipients) = 0;
    // Numbers that are still `issued` become used or returned; others stay as they are.
    virtual void Settle(std::string_view series, const std::vector<Settlement>& settlements) = 0;

    // Takes over the state of an older tool once, into a series that has issued nothing:
    // `next` and the numbers handed back, checked against the series.
    virtual void Import(const SeriesDefinition& wanted, std::uint64_t next,
                        const std::vector<std::uint64_t>& returned) = 0;

    virtual void Add(const ProductionRecord& record) = 0;
    // Gives a record already added the time from the end of its cycle until the board was taken
    // out. An unattended line adds each record when its cycle ends, so a crash loses none, and
    // this time only once it is known. The record is the one with the same start, station,
    // channel and programmer that has no such time yet; without one nothing changes.
    virtual void AddDoneToGone(const ProductionRecord& record, std::int64_t doneToGoneMs) = 0;
    virtual std::vector<ProductionRecord> Records(const ReportFilter& filter) = 0;
    // The last `count` records added for one socket, the newest first. A store that keeps
    // more than a few records finds them without reading the others.
    virtual std::vector<ProductionRecord> LatestRecords(const Socket& socket, int count) {
        std::vector<ProductionRecord> latest;
        const std::vector<ProductionRecord> all = Records({});
        for (auto r = all.rbegin(); r != all.rend() && std::ssize(latest) < count; ++r) {
            if (r->station == socket.station && r->programmer == socket.programmer &&
                r->channel == socket.channel)
                latest.push_back(*r);
        }
        return latest;
    }
    virtual Report MakeReport(const ReportFilter& filter) = 0;
    // Every attempt on one board: the records whose unit is `unitOrSerial`, or, when it is a
    // number, whose serial number it is; the oldest first.
    virtual std::vector<ProductionRecord> History(std::string_view unitOrSerial);
    // The records of the filter grouped `by` (none: no groups), their failures, times, units
    // and releases, and the sockets whose last `failingBoards` boards failed (of the records
    // the filter's excludeSimulated leaves in). A store that cannot is a StoreRefusal.
    virtual GroupedReport MakeGroupedReport(const ReportFilter& filter,
                                            const std::vector<Grouping>& by, int failingBoards);
};

// "programmer", "station", "operator", "channel", "day", "hour".
const char* GroupingName(Grouping grouping);
std::optional<Grouping> GroupingNamed(std::string_view name);

// The serial number `text` names (decimal digits only), or nullopt.
std::optional<std::uint64_t> SerialNamed(std::string_view text);

// `location`: "sqlite:PATH" or a PostgreSQL URI ("postgresql://user@host/db"). A URI that holds a
// password is refused: libpq takes it from PGPASSWORD or ~/.pgpass.
// Connecting and every statement keep to the bounds that ReadStoreSettings() gives.
std::unique_ptr<RecordStore> OpenStore(std::string_view location);
struct StoreSettings;
std::unique_ptr<RecordStore> OpenStore(std::string_view location, const StoreSettings& settings);

}  // namespace tavox::store
