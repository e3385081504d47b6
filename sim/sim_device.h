// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A virtual programmer as the host opened it: writes go to its firmware, reads come from the
// IN pipe of this connection.
#pragma once

#include <memory>

#include "usb/device.h"
#include "usb/packet_pipe.h"

namespace tavox::sim {

class VirtualProgrammer;

class SimDevice final : public usb::Device {
  public:
    SimDevice(std::shared_ptr<VirtualProgrammer> programmer, std::shared_ptr<usb::PacketPipe> pipe)
        : programmer_(std::move(programmer)), pipe_(std::move(pipe)) {}

    usb::IoResult Write(std::span<const std::uint8_t> data, Millis timeout) override;
    usb::IoResult Read(std::span<std::uint8_t> buffer) override;
    void Interrupt() override { pipe_->Interrupt(); }
    usb::IoResult ControlOut(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                             std::uint16_t index, Millis timeout) override;

  private:
    std::shared_ptr<VirtualProgrammer> programmer_;
    std::shared_ptr<usb::PacketPipe> pipe_;
};

}  // namespace tavox::sim
