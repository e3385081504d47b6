#include "usb/libusb_bus.h"

namespace tavox::usb {
namespace {

// Placeholder until the libusb transport lands: a bus without devices.
class EmptyBus final : public Bus {
public:
    OpenResult Open(int) override { return {nullptr, 1}; }
    void SetEventHandler(std::function<void(BusEvent)>) override {}
};

}  // namespace

std::shared_ptr<Bus> CreateLibusbBus() { return std::make_shared<EmptyBus>(); }

}  // namespace tavox::usb
