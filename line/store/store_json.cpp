// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "store/store_json.h"

#include <algorithm>

namespace tavox::line {

using Json = nlohmann::ordered_json;

namespace {

Json TextOrNull(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

}  // namespace

// The inner pairs are key and value, which the JSON library turns into an object. A series without
// an end has null there, not 0.
Json SeriesJson(const store::Series& s) {
    return {{"name", s.name},        {"start", s.start},
            {"step", s.step},        {"end", s.end ? Json(*s.end) : Json(nullptr)},
            {"next", s.next},        {"imported", s.imported},
            {"issued", s.issued},    {"used", s.used},
            {"returned", s.returned}};
}

namespace {

// Null keeps "nothing measured" apart from a mean of 0 ms.
Json MeanOrNull(const std::optional<double>& mean) {
    return mean ? Json(*mean) : Json(nullptr);
}

Json SpreadJson(const store::TimeSpread& s) {
    return {{"records", s.records},
            {"mean_ms", MeanOrNull(s.meanMs)},
            {"longest_ms", s.longestMs ? Json(*s.longestMs) : Json(nullptr)}};
}

}  // namespace

// Adds its keys to `doc` in place and leaves the others alone. ordered_json appends new keys, so
// the order of the assignments here is the order in the output. The lists start as arrays, so an
// empty part is written as [] and not as null.
void AddGroupedReport(Json& doc, const store::GroupedReport& report) {
    Json sockets = Json::array();
    for (const store::FailingSocket& f : report.failingSockets)
        sockets.push_back({{"station", f.socket.station},
                           {"programmer", f.socket.programmer},
                           {"channel", f.socket.channel},
                           {"failed_boards", f.boards},
                           {"result", f.lastResult},
                           {"text", f.lastText}});
    doc["failing_sockets"] = sockets;
    Json by = Json::array();
    for (const store::Grouping g : report.by)
        by.push_back(store::GroupingName(g));
    doc["by"] = by;
    Json groups = Json::array();
    for (const store::GroupCount& g : report.groups) {
        Json group;
        // The key at position i belongs to the grouping at position i of `by`, and its name
        // becomes the member's name, the same text that "by" lists. The double bound keeps the
        // loop inside the shorter of the two. Without a grouping the object holds only counts and
        // means.
        for (std::size_t i = 0; i < g.keys.size() && i < report.by.size(); ++i)
            group[store::GroupingName(report.by[i])] = g.keys[i];
        group["passed"] = g.passed;
        group["failed"] = g.failed;
        group["mean_duration_ms"] = MeanOrNull(g.meanDurationMs);
        group["mean_present_to_done_ms"] = MeanOrNull(g.meanPresentToDoneMs);
        group["mean_done_to_gone_ms"] = MeanOrNull(g.meanDoneToGoneMs);
        groups.push_back(group);
    }
    doc["groups"] = groups;
    Json failures = Json::array();
    for (const store::FailureReason& f : report.failures)
        failures.push_back(
            {{"code", f.code}, {"result", f.result}, {"text", f.text}, {"records", f.records}});
    doc["failures"] = failures;
    // An object by kind of time, unlike the lists around it; each entry has the form of
    // SpreadJson.
    doc["times"] = {{"duration", SpreadJson(report.duration)},
                    {"present_to_done", SpreadJson(report.presentToDone)},
                    {"done_to_gone", SpreadJson(report.doneToGone)}};
    Json yields = Json::array();
    // Basis() says what the yield was counted by. The numbers of units and of devices are both
    // written, so a reader can see what is behind the yield.
    for (const store::UnitYield& y : report.yields)
        yields.push_back({{"project", y.project},
                          {"counted_by", y.Basis()},
                          {"units", y.units},
                          {"units_first_passed", y.unitsFirstPassed},
                          {"unit_attempts", y.unitAttempts},
                          {"reworks", y.reworks},
                          {"devices", y.devices},
                          {"devices_passed", y.devicesPassed},
                          {"first_pass_yield", y.FirstPassYield()}});
    doc["first_pass"] = yields;
    Json fingerprints = Json::array();
    // An empty fingerprint means that none is known and is written as null, as in a stored
    // record's JSON.
    for (const store::FingerprintCount& f : report.fingerprints)
        fingerprints.push_back(
            {{"project", f.project},
             {"fingerprint",
              TextOrNull(f.fingerprint.empty() ? std::optional<std::string>() : f.fingerprint)},
             {"passed", f.passed},
             {"failed", f.failed}});
    doc["fingerprints"] = fingerprints;
}

// Asks the store twice with the same filter: once for the plain report and once for the grouped
// one. The grouped report is fetched before the projects are written because their yields are
// looked up in it.
Json ReportJson(store::RecordStore& store, const store::ReportFilter& filter,
                const std::vector<store::Grouping>& by, int failingBoards) {
    const store::Report report = store.MakeReport(filter);
    Json results = Json::array();
    for (const store::ResultCount& r : report.results)
        results.push_back({{"project", r.project},
                           {"action", r.action},
                           {"result", r.result},
                           {"passed", r.passed},
                           {"devices", r.devices}});
    const store::GroupedReport grouped = store.MakeGroupedReport(filter, by, failingBoards);
    Json projects = Json::array();
    for (const store::ProjectYield& p : report.projects) {
        // Counted by unit where the records name one.
        const auto y =
            std::find_if(grouped.yields.begin(), grouped.yields.end(),
                         [&](const store::UnitYield& u) { return u.project == p.project; });
        projects.push_back({{"project", p.project},
                            {"passed", p.passed},
                            {"failed", p.failed},
                            {"first_pass_yield", y != grouped.yields.end() ? y->FirstPassYield()
                                                                           : p.FirstPassYield()}});
    }
    Json series = Json::array();
    for (const store::Series& s : report.series)
        series.push_back(SeriesJson(s));
    // The filter is written back so that the document says what it covers; a bound that was not
    // set is null. "simulated_included" is the opposite of the filter's flag.
    Json doc = {{"store", store.Location()},
                {"since", TextOrNull(filter.since)},
                {"until", TextOrNull(filter.until)},
                {"simulated_included", !filter.excludeSimulated},
                {"project", TextOrNull(filter.project)},
                {"series", TextOrNull(filter.series)},
                {"results", results},
                {"programming", projects},
                {"serial_numbers", series}};
    // Called last, so the grouped parts follow "serial_numbers" in the text.
    AddGroupedReport(doc, grouped);
    return doc;
}

std::string JsonText(const Json& document) {
    return document.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace tavox::line
