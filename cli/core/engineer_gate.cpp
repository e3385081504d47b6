// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engineer_gate.h"

#include "usage_error.h"

namespace tavox::cli {

// Maps step kinds to the operations the engineer rule knows and turns its refusal into a
// UsageError. The rule is fetched at each check, not kept.
std::optional<line::Operation> EngineeringOperationOf(StepKind kind) {
    switch (kind) {
        case StepKind::download:
            return line::Operation::download;
        case StepKind::remove:
            return line::Operation::remove;
        case StepKind::erase:
            return line::Operation::erase;
        default:
            return std::nullopt;
    }
}

void RequireEngineerFor(line::Operation operation) {
    const line::EngineerRule rule = line::CurrentEngineerRule();
    if (!rule.Allows(operation))
        throw UsageError(rule.Refusal(operation));
}

store::Series OpenSeriesOfRun(store::RecordStore& records, const store::SeriesDefinition& wanted) {
    // A name the store already holds skips this check; how its definition compares with the wanted
    // one is left to OpenSeries.
    if (!records.FindSeries(wanted.name))
        RequireEngineerFor(line::Operation::newSeries);
    return records.OpenSeries(wanted);
}

}  // namespace tavox::cli
