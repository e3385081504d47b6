// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "channels/message_pump.h"

#include <atomic>

#include "usb/host_seams.h"

namespace tavox {
namespace {
std::atomic<MessagePump> registered{nullptr};
}  // namespace

void SetMessagePump(MessagePump pump) {
    registered.store(pump);
}

void PumpMessages() {
    if (MessagePump pump = registered.load())
        pump();
    usb::RunPumpHooks();
}

}  // namespace tavox
