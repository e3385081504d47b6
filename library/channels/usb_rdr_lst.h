// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The list of channels: one per Tavox programmer found by the last search, numbered from 0.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "channels/usb_reader.h"
#include "usb/component_usb.h"
#include "usb/device.h"

namespace tavox {

inline constexpr int kMaxChannels = 16;

class TUSBRdrLst {
  public:
    explicit TUSBRdrLst(std::shared_ptr<usb::Bus> bus);
    ~TUSBRdrLst();  // frees every reader still in the list
    TUSBRdrLst(const TUSBRdrLst&) = delete;
    TUSBRdrLst& operator=(const TUSBRdrLst&) = delete;

    // Probes device indexes 0 to 15 and keeps the Tavox programmers among them. Ends early when
    // the list is retired meanwhile (a search started from the caller's message handlers).
    void Discover();

    int ChannelCount() const { return static_cast<int>(readers_.size()); }
    // The channel, shared with the call that runs on it; null when there is none.
    std::shared_ptr<TUSBreader> LeaseAt(int n) const;

    // Stops every reader and waits for its thread; the list then frees them.
    void StopAll();

    // Takes the whole list out of service (see TUSBreader::Retire) and lets go of the bus's
    // events, so that a new list can take them over. Calls still running keep their channel
    // alive until they return.
    void RetireAll();
    bool Retired() const { return retired_.load(); }

    usb::TComponentUSB& Listener() { return listener_; }

  private:
    enum class Probe { Keep, Drop, EndSearch };
    Probe Identify(TUSBreader& reader, int index);

    std::shared_ptr<usb::Bus> bus_;
    std::vector<std::shared_ptr<TUSBreader>> readers_;
    usb::TComponentUSB listener_;
    std::atomic<bool> retired_{false};
};

// True when the identification record names one of the two Tavox products.
bool IsTavoxProduct(const std::array<std::uint8_t, kIdentRecordSize>& record);

}  // namespace tavox
