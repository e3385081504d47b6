// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// Counts the store keeps as its tables change, so that no statement a board needs and no
// report of the whole store reads every record or every number: each series' numbers by state,
// and the records by hour of their end and by what a report groups them by. Triggers of the
// database keep them, inside the statement that changes a record or a number, so they are right
// whatever writes, under several stations at once and after a kill.
#pragma once

#include <optional>
#include <string>

#include "sql_connection.h"

namespace tavox::store {

// The last schema version without the counts: the step to the next adds them.
inline constexpr int kSchemaWithoutCounts = 3;

// The schema step that adds the counts (filled from what the store holds), their triggers and
// the indexes of the per-board statements.
void AddCountsAndIndexes(SqlConnection& connection);

// The hour a time of the store belongs to, as record_counts keys it ("2026-12-14T16"), and the
// start of the next hour ("2026-12-14T17:00:00.000Z"); nullopt for a time not in the store's
// form, which a report then counts from the records themselves.
struct HourSplit {
    std::string hour;
    std::string nextHourStart;
};
std::optional<HourSplit> SplitAtHour(const std::string& time);

}  // namespace tavox::store
