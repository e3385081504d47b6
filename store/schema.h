// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The tables of the record store and their version: a database is brought forward one version
// at a time, and one that is newer than this program is refused.
#pragma once

#include "sql_connection.h"

namespace tavox::store {

inline constexpr int kSchemaVersion = 8;

// Creates or migrates the tables in one write transaction, so two processes that open a new
// store at once do it once. `shown` names the store in messages. `upTo` stops at an older
// version (tests make stores as older versions left them).
void PrepareSchema(SqlConnection& connection, const std::string& shown, int upTo = kSchemaVersion);

// The version a database holds; 0 when it has no tables of ours.
int SchemaVersion(SqlConnection& connection);

}  // namespace tavox::store
