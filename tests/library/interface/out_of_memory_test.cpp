// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Memory exhaustion inside any exported function: no exception crosses the interface, the busy
// flag is clear afterwards and the text is terminated.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "interface_fixture.h"

namespace {

// The allocation that fails: counted on the arming thread only, so that reader threads and the
// virtual programmer go on as usual.
thread_local long failAt = 0;
thread_local long seen = 0;
thread_local bool inProgrammer = false;  // the virtual programmer's own work is not the library's

void* Allocate(std::size_t size) {
    if (failAt > 0 && !inProgrammer && ++seen == failAt)
        throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace tavox::test {
namespace {

// The virtual programmer answers on the caller's thread, inside the write.
class Shielded final : public ForwardingDevice {
  public:
    using ForwardingDevice::ForwardingDevice;
    usb::IoResult Write(std::span<const std::uint8_t> data, Millis timeout) override {
        inProgrammer = true;
        const usb::IoResult r = inner_->Write(data, timeout);
        inProgrammer = false;
        return r;
    }
    usb::IoResult ControlOut(std::uint8_t type, std::uint8_t request, std::uint16_t value,
                             std::uint16_t index, Millis timeout) override {
        inProgrammer = true;
        const usb::IoResult r = inner_->ControlOut(type, request, value, index, timeout);
        inProgrammer = false;
        return r;
    }
};

class OutOfMemory : public InterfaceFixture {
  protected:
    OutOfMemory() {
        usb::SetBusForTesting(std::make_shared<WrappingBus>(
            sim::CreateBus("1"),
            [](auto inner, int) { return std::make_shared<Shielded>(inner); }));
        AbortAll();
    }
};

TEST_F(OutOfMemory, NoFunctionLetsAnExceptionOut) {
    const std::string longName = std::string(200, 'N') + ".PACK";
    std::uint8_t buffer[512] = {};
    for (const Exported& f : AllExported()) {
        // Every allocation of the call in turn, until a call runs through without failing.
        for (long n = 1; n <= 200; ++n) {
            std::int32_t result = -1;
            std::int32_t value = 0;
            std::vector<char> text(TAVOX_TEXT_MAX, 'x');
            Args args;
            args.data = buffer;
            args.fileName = longName.c_str();
            args.value = &value;
            args.result = &result;
            args.text = text.data();
            bool escaped = false;
            seen = 0;
            failAt = n;
            try {
                f.call(args);
            } catch (...) {
                escaped = true;
            }
            const bool failed = seen >= n;
            failAt = 0;
            ASSERT_FALSE(escaped) << f.name << " let an exception out at allocation " << n;
            if (f.ordinal != TAVOX_ORD_AbortAll) {
                ASSERT_NE(std::memchr(text.data(), '\0', TAVOX_TEXT_MAX), nullptr) << f.name;
            }
            const auto list = CurrentChannels();
            if (list != nullptr && list->ChannelCount() > 0) {
                ASSERT_FALSE(list->LeaseAt(0)->Busy) << f.name << " at allocation " << n;
            }
            if (!failed)
                break;
        }
        if (CurrentChannels() == nullptr || CurrentChannels()->ChannelCount() == 0)
            AbortAll();  // an interrupted search leaves what it had found
    }
}

}  // namespace
}  // namespace tavox::test
