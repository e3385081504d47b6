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
};

// `location`: "sqlite:PATH" or a PostgreSQL URI ("postgresql://user@host/db"). A URI that holds a
// password is refused: libpq takes it from PGPASSWORD or ~/.pgpass.
// Connecting and every statement keep to the bounds that ReadStoreSettings() gives.
std::unique_ptr<RecordStore> OpenStore(std::string_view location);
struct StoreSettings;
std::unique_ptr<RecordStore> OpenStore(std::string_view location, const StoreSettings& settings);

}  // namespace tavox::store
