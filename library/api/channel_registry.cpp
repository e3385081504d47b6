#include "api/channel_registry.h"

#include <atomic>
#include <memory>

namespace tavox {
namespace {

std::atomic<TUSBRdrLst*> current{nullptr};

// The reader threads must have ended and the devices be closed before the library's code goes.
struct StopAtUnload {
    ~StopAtUnload() { DropChannels(); }
} stopAtUnload;

}  // namespace

TUSBRdrLst* CurrentChannels() {
    return current.load(std::memory_order_acquire);
}

void DropChannels() {
    std::unique_ptr<TUSBRdrLst> old(current.exchange(nullptr));
    // Destroying the list stops every reader, waits for its thread and closes its device.
}

void RebuildChannels() {
    DropChannels();
    auto fresh = std::make_unique<TUSBRdrLst>(usb::ActiveBus());
    TUSBRdrLst* list = fresh.release();
    current.store(list, std::memory_order_release);
    list->Discover();
}

}  // namespace tavox
