// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Follows a started cycle by polling GetProgStatus until the programmer reports its end: the
// line layer's following, with every call shown to tavox -v.
#pragma once

#include <functional>

#include "cycle/follow_cycle.h"
#include "device_record.h"
#include "pacer.h"

namespace tavox::cli {

using line::CycleEnd;
using line::FollowSettings;

// A phase is shown as it is seen; `onPhase` gets each new running status.
CycleEnd FollowCycle(int channel, const FollowSettings& settings, Pacer& pacer,
                     const std::function<void(const Outcome&)>& onPhase);

}  // namespace tavox::cli
