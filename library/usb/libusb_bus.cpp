// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "usb/libusb_bus.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "usb/libusb_candidates.h"
#include "usb/libusb_context.h"
#include "usb/libusb_device.h"

namespace tavox::usb {
namespace {

// Said once per process: every later search would repeat it for every device.
void TellMissingPermission(libusb_device* device) {
    static std::once_flag told;
    std::call_once(told, [device] {
        std::fprintf(stderr,
                     "tavoxlink: no permission to open the Tavox programmer on USB bus %03u "
                     "device %03u; install the udev rule (see tavox-udev-rule) and plug the "
                     "programmer in again\n",
                     libusb_get_bus_number(device), libusb_get_device_address(device));
    });
}

// The candidates of one enumeration, in search order; holds a reference on each.
class CandidateList {
  public:
    explicit CandidateList(libusb_context* context) {
        libusb_device** all = nullptr;
        const ssize_t count = libusb_get_device_list(context, &all);
        if (count < 0)
            return;
        const auto filter = UsbIdFilter();
        for (ssize_t i = 0; i < count; ++i) {
            if (IsCandidate(all[i], filter)) {
                devices_.emplace_back(PositionOf(all[i]), libusb_ref_device(all[i]));
            }
        }
        libusb_free_device_list(all, 1);
        std::sort(devices_.begin(), devices_.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    ~CandidateList() {
        for (auto& entry : devices_)
            libusb_unref_device(entry.second);
    }
    CandidateList(const CandidateList&) = delete;
    CandidateList& operator=(const CandidateList&) = delete;

    libusb_device* At(int index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= devices_.size())
            return nullptr;
        return devices_[static_cast<std::size_t>(index)].second;
    }

  private:
    std::vector<std::pair<BusPosition, libusb_device*>> devices_;
};

// Puts the device on its first configuration, unless it already is: setting the active
// configuration again would reset the device's state for nothing.
void SelectFirstConfiguration(libusb_device* device, libusb_device_handle* handle) {
    libusb_config_descriptor* first = nullptr;
    if (libusb_get_config_descriptor(device, 0, &first) != LIBUSB_SUCCESS)
        return;
    const int wanted = first->bConfigurationValue;
    libusb_free_config_descriptor(first);
    int active = 0;
    if (libusb_get_configuration(handle, &active) == LIBUSB_SUCCESS && active == wanted)
        return;
    // A failure here is not fatal: claiming the interface decides.
    (void)libusb_set_configuration(handle, wanted);
}

class LibusbBus final : public Bus {
  public:
    ~LibusbBus() override {
        if (context_ != nullptr && hotplugRegistered_) {
            libusb_hotplug_deregister_callback(context_->get(), hotplug_);
            // A callback that libusb had started before the deregistration still runs on the
            // event thread and reaches this object: it must have returned before it goes.
            context_->AwaitEventPass();
        }
    }

    OpenResult Open(int index) override {
        const auto context = Context();
        if (context == nullptr)
            return {nullptr, ErrorCode(LIBUSB_ERROR_NOT_SUPPORTED)};
        const CandidateList candidates(context->get());
        libusb_device* device = candidates.At(index);
        if (device == nullptr)
            return {nullptr, ErrorCode(LIBUSB_ERROR_NOT_FOUND)};

        libusb_device_handle* handle = nullptr;
        if (const int opened = libusb_open(device, &handle); opened != LIBUSB_SUCCESS) {
            if (opened == LIBUSB_ERROR_ACCESS)
                TellMissingPermission(device);
            return {nullptr, ErrorCode(opened)};
        }
        // A kernel driver bound to the interface is detached on claim and bound again on
        // release; platforms without the feature say so, which is fine.
        (void)libusb_set_auto_detach_kernel_driver(handle, 1);
        SelectFirstConfiguration(device, handle);
        if (const int claimed = libusb_claim_interface(handle, 0); claimed != LIBUSB_SUCCESS) {
            if (claimed == LIBUSB_ERROR_ACCESS)
                TellMissingPermission(device);
            libusb_close(handle);
            return {nullptr, ErrorCode(claimed)};
        }
        // Alternate setting 0; a device with that setting only may refuse the request, which
        // changes nothing.
        (void)libusb_set_interface_alt_setting(handle, 0, 0);
        return {std::make_shared<LibusbDevice>(context, handle), 0};
    }

    void SetEventHandler(std::function<void(BusEvent)> handler) override {
        const bool wanted = handler != nullptr;
        {
            std::scoped_lock lock(handlerMutex_);
            handler_ = std::move(handler);
        }
        // libusb's own lock is never taken while the handler mutex is held: its callbacks take
        // the handler mutex under it.
        if (wanted)
            RegisterHotplug();
    }

  private:
    std::shared_ptr<LibusbContext> Context() {
        std::scoped_lock lock(contextMutex_);
        if (!contextChosen_) {
            context_ = LibusbContext::Shared();
            contextChosen_ = true;
        }
        return context_;
    }

    void RegisterHotplug() {
        const auto context = Context();
        std::scoped_lock lock(contextMutex_);
        if (context == nullptr || hotplugRegistered_ ||
            !libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
            return;
        }
        const int registered = libusb_hotplug_register_callback(
            context->get(),
            static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED |
                                              LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
            static_cast<libusb_hotplug_flag>(0), LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
            LIBUSB_HOTPLUG_MATCH_ANY, &LibusbBus::Hotplug, this, &hotplug_);
        hotplugRegistered_ = registered == LIBUSB_SUCCESS;
    }

    // Runs on the context's event thread; the handler only queues the event for the host.
    static int LIBUSB_CALL Hotplug(libusb_context*, libusb_device* device,
                                   libusb_hotplug_event event, void* self) {
        auto* bus = static_cast<LibusbBus*>(self);
        if (!IsCandidate(device, UsbIdFilter()))
            return 0;
        std::scoped_lock lock(bus->handlerMutex_);
        if (bus->handler_) {
            bus->handler_(event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED ? BusEvent::Arrival
                                                                       : BusEvent::Removal);
        }
        return 0;  // stay registered
    }

    std::mutex contextMutex_;
    std::shared_ptr<LibusbContext> context_;
    bool contextChosen_ = false;
    bool hotplugRegistered_ = false;
    libusb_hotplug_callback_handle hotplug_{};

    std::mutex handlerMutex_;
    std::function<void(BusEvent)> handler_;
};

}  // namespace

std::shared_ptr<Bus> CreateLibusbBus() {
    return std::make_shared<LibusbBus>();
}

}  // namespace tavox::usb
