// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The shared library's own translation unit; the functions come from the core archive. Loading
// the library offers its buses before any host can search.
#include "api/bus_providers.h"
#include "api/tavoxlink.h"
#include "channels/device_change.h"

namespace {

[[maybe_unused]] const bool busesOffered = (tavox::InstallBusProviders(), true);

}  // namespace

// The channel layer keeps its own copies of the published numbers; they must stay the same.
static_assert(tavox::kDeviceArrival == TAVOX_DEVICE_ARRIVAL);
static_assert(tavox::kDeviceRemoval == TAVOX_DEVICE_REMOVAL);
