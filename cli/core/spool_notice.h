// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What a run tells of its record store's spool when it ends: entries that still wait for the
// store, or those that went through during the run.
#pragma once

#include <string>

#include "line_store.h"

namespace tavox::cli {

// Empty when the spool played no part in the run.
std::string SpoolNotice(const store::StoreState& state);

}  // namespace tavox::cli
