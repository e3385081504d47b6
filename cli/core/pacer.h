// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Time for the steps: how they wait between polls and how they tell elapsed time. The program
// uses the system clock; tests give their own. It is the line layer's, so a step hands it on to
// a board's cycle as it is.
#pragma once

#include "cycle/pacer.h"

namespace tavox::cli {

using line::Pacer;
using line::SystemPacer;

}  // namespace tavox::cli
