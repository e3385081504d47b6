// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// Counts the store keeps for the report's failures, releases and times, by hour of a record's
// end and by what a report filters on (project, series, simulated), so that a report of the
// whole store or of long periods reads no record. Triggers keep them in the statement that
// adds, changes or removes a record.
//
// The longest times are kept as the greatest value counted in the hour. A record's times are
// only ever set where they were missing (a board taken out adds its done-to-gone time), so an
// update never lowers them; a record removed by hand has the longest times of its hour read
// again from the hour's remaining records.
#pragma once

#include "sql_connection.h"

namespace tavox::store {

// The schema step that adds the tables, fills them from the records the store holds and adds
// their triggers.
void AddReportCounts(SqlConnection& connection);

}  // namespace tavox::store
