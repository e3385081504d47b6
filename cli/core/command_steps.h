// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the command line asks of each step, and the series its serial numbers come from, checked
// before any programmer is searched.
#pragma once

#include "command_line.h"
#include "record_store.h"
#include "step.h"

namespace tavox::cli {

// The step of subcommand `kind` with its options; a UsageError names what is wrong.
Step BuildStep(StepKind kind, Options& o);

// The series a program run's numbers come from, as the command line gives it.
store::SeriesDefinition SeriesFor(const Options& o);

}  // namespace tavox::cli
