// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What tavox runs only for the line's engineers, when the system-wide configuration names
// their group: a card file downloaded or deleted, a chip erased, a series created or changed.
// A refusal is a UsageError (exit 2) that names the group whose members may.
#pragma once

#include <optional>

#include "record_store.h"
#include "roles/engineer_rule.h"
#include "step.h"

namespace tavox::cli {

// The operation a step is for the engineer rule, or nullopt for a step everyone runs.
std::optional<line::Operation> EngineeringOperationOf(StepKind kind);

// Throws a UsageError with the rule's refusal when the real user may not run `operation`.
void RequireEngineerFor(line::Operation operation);

// The series a run names, opened. Creating it is an engineer's: for a user outside the group a
// series the store does not hold yet is refused before anything is written.
store::Series OpenSeriesOfRun(store::RecordStore& records, const store::SeriesDefinition& wanted);

}  // namespace tavox::cli
