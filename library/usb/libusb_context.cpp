#include "usb/libusb_context.h"

#include <mutex>

namespace tavox::usb {
namespace {

std::mutex sharedMutex;
std::shared_ptr<LibusbContext> shared;
bool tried = false;

}  // namespace

std::shared_ptr<LibusbContext> LibusbContext::Shared() {
    std::scoped_lock lock(sharedMutex);
    if (!tried) {
        tried = true;
        libusb_context* context = nullptr;
        if (libusb_init(&context) == LIBUSB_SUCCESS)
            shared = std::make_shared<LibusbContext>(context);
    }
    return shared;
}

void LibusbContext::ResetForTesting() {
    std::scoped_lock lock(sharedMutex);
    shared.reset();
    tried = false;
}

LibusbContext::LibusbContext(libusb_context* context) : context_(context) {
    events_ = std::thread([this] { RunEvents(); });
}

LibusbContext::~LibusbContext() {
    stop_ = true;
    // Wakes the event loop out of its wait; it then sees the stop request.
    libusb_interrupt_event_handler(context_);
    events_.join();
    libusb_exit(context_);
}

void LibusbContext::RunEvents() {
    // The loop sleeps in libusb's poll until a transfer completes, a device comes or goes, or
    // the destructor interrupts it: an idle bus costs no CPU.
    while (!stop_) {
        timeval limit{60, 0};
        libusb_handle_events_timeout_completed(context_, &limit, nullptr);
    }
}

}  // namespace tavox::usb
