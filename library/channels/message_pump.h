// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// Where the caller's pending window messages may run while a long operation works.
#pragma once

namespace tavox {

// The host's own pump, as it registers it through the interface.
using MessagePump = void (*)();

void SetMessagePump(MessagePump pump);
// Runs the host's message pump, if it registered one, then the device layer's pump hooks.
void PumpMessages();

}  // namespace tavox
