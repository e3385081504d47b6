// The process's one libusb context and the thread that runs its events: transfer completions and
// hot-plug callbacks all arrive on that thread.
#pragma once

#include <libusb.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace tavox::usb {

class LibusbContext {
  public:
    // Initialises libusb on first use. Null when it cannot be initialised (no USB subsystem);
    // the failure is remembered, so it is tried once per process.
    static std::shared_ptr<LibusbContext> Shared();
    // Forgets the process's context (tests that build a new emulated bus); the context ends
    // when its last user lets it go.
    static void ResetForTesting();

    explicit LibusbContext(libusb_context* context);
    ~LibusbContext();
    LibusbContext(const LibusbContext&) = delete;
    LibusbContext& operator=(const LibusbContext&) = delete;

    libusb_context* get() const { return context_; }

  private:
    void RunEvents();

    libusb_context* context_;
    std::atomic<bool> stop_{false};
    std::thread events_;
};

// libusb reports errors as negative codes; the library keeps their magnitude for diagnosis.
inline std::uint32_t ErrorCode(int libusbError) {
    return static_cast<std::uint32_t>(libusbError < 0 ? -libusbError : libusbError);
}

}  // namespace tavox::usb
