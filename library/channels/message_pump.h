// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// Where the caller's pending window messages may run while a long operation works.
#pragma once

#include <cstdint>
#include <functional>

#include "api/tavoxlink.h"

namespace tavox {

void SetMessagePump(TavoxMessagePump pump);
// Runs the host's message pump, if it registered one, then the library's pump hooks.
void PumpMessages();

// Work that must run on a host's thread where its messages run (the device-change listener's
// events). A hook may be called on any thread that pumps; it decides whether to act there.
std::uint64_t AddPumpHook(std::function<void()> hook);
void RemovePumpHook(std::uint64_t id);

}  // namespace tavox
