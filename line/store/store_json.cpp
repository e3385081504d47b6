// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "store/store_json.h"

namespace tavox::line {

using Json = nlohmann::ordered_json;

namespace {

Json TextOrNull(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

}  // namespace

Json SeriesJson(const store::Series& s) {
    return {{"name", s.name},        {"start", s.start},
            {"step", s.step},        {"end", s.end ? Json(*s.end) : Json(nullptr)},
            {"next", s.next},        {"imported", s.imported},
            {"issued", s.issued},    {"used", s.used},
            {"returned", s.returned}};
}

Json ReportJson(store::RecordStore& store, const store::ReportFilter& filter) {
    const store::Report report = store.MakeReport(filter);
    Json results = Json::array();
    for (const store::ResultCount& r : report.results)
        results.push_back({{"project", r.project},
                           {"action", r.action},
                           {"result", r.result},
                           {"passed", r.passed},
                           {"devices", r.devices}});
    Json projects = Json::array();
    for (const store::ProjectYield& p : report.projects)
        projects.push_back({{"project", p.project},
                            {"passed", p.passed},
                            {"failed", p.failed},
                            {"first_pass_yield", p.FirstPassYield()}});
    Json series = Json::array();
    for (const store::Series& s : report.series)
        series.push_back(SeriesJson(s));
    return {{"store", store.Location()},
            {"since", TextOrNull(filter.since)},
            {"until", TextOrNull(filter.until)},
            {"simulated_included", !filter.excludeSimulated},
            {"project", TextOrNull(filter.project)},
            {"series", TextOrNull(filter.series)},
            {"results", results},
            {"programming", projects},
            {"serial_numbers", series}};
}

std::string JsonText(const Json& document) {
    return document.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace tavox::line
