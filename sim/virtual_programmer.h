// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One virtual programmer on the bus: its firmware, card and chip behind one lock, opened by the
// host as a usb::Device.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "sim/firmware.h"
#include "sim/programmer_state.h"
#include "usb/device.h"

namespace tavox::sim {

class VirtualProgrammer : public std::enable_shared_from_this<VirtualProgrammer> {
  public:
    // Powered on and idle; its card holds `files` (plus a folder's files, if the config names
    // one). Null, with the reason in `error`, when the card cannot be set up.
    static std::shared_ptr<VirtualProgrammer> Create(ProgrammerConfig config,
                                                     std::chrono::milliseconds latency,
                                                     std::vector<CardFile> files,
                                                     std::string& error);

    // A new connection of the host: a fresh IN pipe. Fails once unplugged.
    usb::OpenResult Open();
    // Called (on any thread, without the lock) when the programmer is unplugged.
    void SetRemovalHandler(std::function<void()> handler);
    void Unplug();

    // On the bus: plugged in (at once, unless its bench plugs it in later) and not pulled.
    bool Present();
    // Puts a programmer that was not plugged in yet on the bus, powered on and idle.
    void PlugIn();
    const ProgrammerConfig& Config() const { return state_.config; }

    // The board in the socket: a new one goes in, or the board comes out (a cycle running on
    // it breaks off).
    void SetBoardPresent(bool present);
    bool BoardPresent();

    // The device side, called through the opened device.
    usb::IoResult Write(std::span<const std::uint8_t> data);
    usb::IoResult Control(std::uint8_t requestType, std::uint8_t request);
    std::chrono::milliseconds Latency() const { return outbox_->Latency(); }

    VirtualProgrammer(ProgrammerConfig config, std::chrono::milliseconds latency);

  private:
    Later MakeLater();

    std::mutex mutex_;
    std::shared_ptr<Outbox> outbox_;
    ProgrammerState state_;
    std::optional<Firmware> firmware_;
    bool unplugged_ = false;
    bool pluggedIn_ = true;
    bool everOpened_ = false;
    std::uint32_t packets_ = 0;
    std::function<void()> removed_;
};

}  // namespace tavox::sim
