// The list of channels: one per Tavox programmer found by the last search, numbered from 0.
#pragma once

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

    // Probes device indexes 0 to 15 and keeps the Tavox programmers among them.
    void Discover();

    int ChannelCount() const { return static_cast<int>(readers_.size()); }
    TUSBreader* ChannelAt(int n) const;

    // Stops every reader and waits for its thread; the list then frees them.
    void StopAll();

    usb::TComponentUSB& Listener() { return listener_; }

  private:
    enum class Probe { Keep, Drop, EndSearch };
    Probe Identify(TUSBreader& reader, int index);

    std::shared_ptr<usb::Bus> bus_;
    std::vector<std::unique_ptr<TUSBreader>> readers_;
    usb::TComponentUSB listener_;
};

// True when the identification record names one of the two Tavox products.
bool IsTavoxProduct(const std::array<std::uint8_t, kIdentRecordSize>& record);

}  // namespace tavox
