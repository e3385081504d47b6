// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Emulated USB devices for the libusb backend's tests: umockdev makes libusb see a device node
// and its sysfs entry, and this file answers libusb's usbfs requests (URBs) from a device of the
// seam (a scripted programmer or the virtual one), so that the unchanged backend runs against it.
//
// The process must run with umockdev's preload library (see RequireUmockdevPreload).
#pragma once

#include <umockdev.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "usb/device.h"

namespace tavox::test {

using Bytes = std::vector<std::uint8_t>;

// Re-executes the process with umockdev's preload library unless it is active already.
void RequireUmockdevPreload(int argc, char** argv);

// What the device's interface 0 offers.
enum class InterfaceShape {
    Programmer,     // vendor-specific, bulk IN 0x81 and bulk OUT 0x01
    ExtraEndpoint,  // the same plus an interrupt IN endpoint 0x83
};

struct DeviceLayout {
    int bus = 1;
    std::string ports = "1";  // port path below the root hub, e.g. "1" or "2.3"
    int address = 2;
    std::uint16_t vendor = 0x16C0;
    std::uint16_t product = 0x05DC;
    InterfaceShape shape = InterfaceShape::Programmer;
};

struct SetupPacket {
    std::uint8_t requestType, request;
    std::uint16_t value, index, length;
};

class Testbed;

// One emulated device. Its host-bound packets come from `inner`'s reads; what the host writes
// (bulk OUT data, control requests) goes to `inner` in order on a worker thread, as a real
// device would take it.
class EmulatedDevice {
  public:
    EmulatedDevice(UMockdevTestbed* testbed, const DeviceLayout& layout,
                   std::shared_ptr<usb::Device> inner);
    ~EmulatedDevice();
    EmulatedDevice(const EmulatedDevice&) = delete;
    EmulatedDevice& operator=(const EmulatedDevice&) = delete;

    // Pulls the plug: transfers in flight fail as on a vanished device, the node goes and the
    // host is told ("remove" uevent).
    void Unplug();

    // Everything the host did to the device.
    std::vector<Bytes> BulkOut() const;         // data of every completed bulk OUT URB
    std::vector<SetupPacket> Controls() const;  // setup packets of the control URBs
    int Requests() const;                       // ioctls of any kind, opens included
    std::vector<unsigned long> UnknownRequests() const;

    const std::string& SysPath() const { return sysPath_; }
    const std::string& DevNode() const { return devNode_; }

  private:
    struct Urb;
    struct Action;

    static gboolean OnIoctl(UMockdevIoctlBase* base, UMockdevIoctlClient* client, gpointer self);
    bool HandleIoctl(UMockdevIoctlClient* client);
    void Submit(UMockdevIoctlClient* client);
    void Reap(UMockdevIoctlClient* client);
    void Discard(UMockdevIoctlClient* client);
    void Complete(std::unique_ptr<Urb> urb, int status, Bytes data);
    void UpdateWakeup();
    void PumpIn();
    void RunActions();
    void DeviceSends(Bytes packet);

    UMockdevTestbed* testbed_;
    std::shared_ptr<usb::Device> inner_;
    std::string sysPath_;
    std::string devNode_;
    UMockdevIoctlBase* ioctl_ = nullptr;
    int wakeFd_ = -1;  // a FIFO in place of the node: libusb polls it for completions

    mutable std::mutex mutex_;
    std::condition_variable actionsChanged_;
    std::deque<std::unique_ptr<Urb>> pending_;  // submitted, not yet completed
    std::deque<std::unique_ptr<Urb>> completed_;
    std::deque<std::unique_ptr<Action>> actions_;  // OUT and control URBs for the worker
    std::deque<Bytes> toHost_;
    std::vector<Bytes> bulkOut_;
    std::vector<SetupPacket> controls_;
    std::vector<unsigned long> unknown_;
    int requests_ = 0;
    bool unplugged_ = false;
    bool stopping_ = false;
    bool pipeFull_ = false;
    std::uint64_t nextUrbId_ = 0;
    std::thread pump_;
    std::thread worker_;
};

// A umockdev testbed. Create it before libusb is initialised; the libusb context must be gone
// before it is destroyed.
class Testbed {
  public:
    Testbed();
    ~Testbed();
    Testbed(const Testbed&) = delete;
    Testbed& operator=(const Testbed&) = delete;

    EmulatedDevice& Add(const DeviceLayout& layout, std::shared_ptr<usb::Device> inner);
    // Adds the device after libusb started and tells the host ("add" uevent).
    EmulatedDevice& Plug(const DeviceLayout& layout, std::shared_ptr<usb::Device> inner);

  private:
    UMockdevTestbed* testbed_;
    std::vector<std::unique_ptr<EmulatedDevice>> devices_;
};

}  // namespace tavox::test
