// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim/sim_device.h"

#include "sim/virtual_programmer.h"

namespace tavox::sim {

// Passes the host's transfers on: writes and control requests go to the programmer, reads to the
// pipe. Timeouts and the control value and index have no effect.
usb::IoResult SimDevice::Write(std::span<const std::uint8_t> data, Millis /*timeout*/) {
    return programmer_->Write(data);
}

usb::IoResult SimDevice::Read(std::span<std::uint8_t> buffer) {
    // A larger buffer is filled only up to kMaxReadSize per call.
    return pipe_->Read(buffer.first(std::min(buffer.size(), usb::kMaxReadSize)));
}

usb::IoResult SimDevice::ControlOut(std::uint8_t requestType, std::uint8_t request,
                                    std::uint16_t /*value*/, std::uint16_t /*index*/,
                                    Millis /*timeout*/) {
    return programmer_->Control(requestType, request);
}

}  // namespace tavox::sim
