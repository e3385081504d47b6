// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "record_store.h"

#include <array>
#include <charconv>
#include <utility>

#include "store_error.h"

namespace tavox::store {
namespace {

// Holds the parts of the record store that need no database: the names of groupings, the reading
// of a serial number, and the base versions of two RecordStore methods. History() filters what
// Records() returns, while MakeGroupedReport() refuses unless a back end overrides it.
constexpr std::array<std::pair<Grouping, const char*>, 6> kGroupingNames = {{
    {Grouping::programmer, "programmer"},
    {Grouping::station, "station"},
    {Grouping::operatorLogin, "operator"},
    {Grouping::channel, "channel"},
    {Grouping::day, "day"},
    {Grouping::hour, "hour"},
}};

}  // namespace

std::optional<std::uint64_t> SerialNamed(std::string_view text) {
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars() stops at the first character that is no digit, so "12a" would pass as 12
    // without the check of `end`. A number beyond 64 bits sets `error`.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

std::vector<ProductionRecord> RecordStore::History(std::string_view unitOrSerial) {
    const std::optional<std::uint64_t> serial = SerialNamed(unitOrSerial);
    std::vector<ProductionRecord> attempts;
    for (ProductionRecord& r : Records({})) {
        // Two empty optionals compare equal: without the test of `serial`, a text that is no
        // number would match the records that have no serial number.
        if (r.unit == unitOrSerial || (serial && r.serial == serial))
            attempts.push_back(std::move(r));
    }
    return attempts;
}

GroupedReport RecordStore::MakeGroupedReport(const ReportFilter&, const std::vector<Grouping>&,
                                             int) {
    throw StoreRefusal("this record store cannot group its records");
}

const char* GroupingName(Grouping grouping) {
    for (const auto& [g, name] : kGroupingNames) {
        if (g == grouping)
            return name;
    }
    return "";
}

std::optional<Grouping> GroupingNamed(std::string_view name) {
    for (const auto& [g, known] : kGroupingNames) {
        if (name == known)
            return g;
    }
    return std::nullopt;
}

}  // namespace tavox::store
