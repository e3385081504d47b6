// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "utf8_statements.h"

#include "utf8_text.h"

namespace tavox::store {
namespace {

// Copies the parameter list and rewrites its strings through Utf8Text, so Exec and Query hand the
// wrapped connection cleaned values while the caller's vector and the SQL text stay untouched.
std::vector<SqlValue> Utf8Params(const std::vector<SqlValue>& params) {
    std::vector<SqlValue> clean = params;
    for (SqlValue& value : clean) {
        // Null for values of another type, which pass through unchanged.
        if (auto* text = std::get_if<std::string>(&value))
            *text = Utf8Text(*text);
    }
    return clean;
}

}  // namespace

void Utf8Statements::Exec(std::string_view sql, const std::vector<SqlValue>& params) {
    inner_->Exec(sql, Utf8Params(params));
}

std::vector<SqlRow> Utf8Statements::Query(std::string_view sql,
                                          const std::vector<SqlValue>& params) {
    return inner_->Query(sql, Utf8Params(params));
}

}  // namespace tavox::store
