// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The virtual programmers, as a bus the library can search.
#pragma once

#include <memory>
#include <string_view>

#include "usb/device.h"

namespace tavox::sim {

// `setting` is TAVOX_SIM's value: a number of ready programmers (0 to 16) or a bench file path.
// An invalid value is reported on stderr and gives no bus (null).
std::shared_ptr<usb::Bus> CreateBus(std::string_view setting);

}  // namespace tavox::sim
