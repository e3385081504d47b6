// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The projects every card holds when TAVOX_SIM gives a number of programmers (and a bench asks
// for them): two plain projects with Flash and EEprom data, one of them an XMega project with a
// user row over PDI, and one encrypted project.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/memory_card.h"
#include "sim/project.h"

namespace tavox::sim {

// The card files, stamped as downloaded on `downloaded` (day count times 100).
std::vector<CardFile> DemoCardFiles(std::int32_t downloaded);

// The same projects, by card name: "Demo328P.PACK", "DemoX128.PACK", "DemoSecu.ENU".
std::vector<std::pair<std::string, Project>> DemoProjects();

}  // namespace tavox::sim
