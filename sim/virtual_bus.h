// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A bus of virtual programmers built from their settings.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/programmer_config.h"
#include "usb/device.h"

namespace tavox::sim {

// One programmer per config, at device indexes 0, 1, ... Latency: the config's, else
// `benchLatency`, else `defaultLatency`. Null, with the reason in `error`, when a card cannot
// be set up.
std::shared_ptr<usb::Bus> MakeVirtualBus(std::vector<ProgrammerConfig> configs,
                                         std::optional<std::chrono::milliseconds> benchLatency,
                                         std::chrono::milliseconds defaultLatency,
                                         std::string& error);

}  // namespace tavox::sim
