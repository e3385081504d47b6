// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Devices of the seam wrapped for tests: they forward to a real device of the seam (a scripted
// programmer, a virtual programmer) and add what a test needs to see or to break.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

#include "usb/device.h"

namespace tavox::test {

// Forwards every call to the wrapped device.
class ForwardingDevice : public usb::Device {
  public:
    explicit ForwardingDevice(std::shared_ptr<usb::Device> inner) : inner_(std::move(inner)) {}
    usb::IoResult Write(std::span<const std::uint8_t> data, Millis timeout) override;
    usb::IoResult Read(std::span<std::uint8_t> buffer) override;
    void Interrupt() override;
    usb::IoResult ControlOut(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                             std::uint16_t index, Millis timeout) override;

  protected:
    std::shared_ptr<usb::Device> inner_;
};

// A bus whose every opened device is wrapped by `wrap`.
class WrappingBus final : public usb::Bus {
  public:
    using Wrap = std::function<std::shared_ptr<usb::Device>(std::shared_ptr<usb::Device>, int)>;
    WrappingBus(std::shared_ptr<usb::Bus> inner, Wrap wrap)
        : inner_(std::move(inner)), wrap_(std::move(wrap)) {}
    usb::OpenResult Open(int index) override;
    void SetEventHandler(std::function<void(usb::BusEvent)> handler) override {
        inner_->SetEventHandler(std::move(handler));
    }

  private:
    std::shared_ptr<usb::Bus> inner_;
    Wrap wrap_;
};

// Counts the devices alive, and the writes that run at the same time on one device.
struct DeviceCensus {
    std::atomic<int> live{0};
    std::atomic<int> writes{0};
    std::atomic<int> overlappingWrites{0};
};

class CountedDevice final : public ForwardingDevice {
  public:
    CountedDevice(std::shared_ptr<usb::Device> inner, std::shared_ptr<DeviceCensus> census,
                  Millis holdWrite = Millis{0});
    ~CountedDevice() override;
    usb::IoResult Write(std::span<const std::uint8_t> data, Millis timeout) override;

  private:
    std::shared_ptr<DeviceCensus> census_;
    Millis holdWrite_;  // real time each write takes, so that two calls can meet
    std::atomic<int> writing_{0};
};

// Stops the programmer behind it at one step: once armed, the first `afterWrites` writes go
// through and are answered; from the next write on, either every call fails as on an unplugged
// device, or the device goes silent (writes still succeed, nothing more arrives). One plan is
// shared by every device a bus opens, so that it survives a search's reopening.
enum class Fault { Unplug, Silence };

struct FaultPlan {
    void Arm(Fault kind, std::size_t after);
    void Disarm();

    std::atomic<bool> armed{false};
    std::atomic<Fault> fault{Fault::Silence};
    std::atomic<std::size_t> afterWrites{0};
    std::atomic<std::size_t> writes{0};  // counted also while disarmed, since the last Arm/Disarm
    std::atomic<bool> struck{false};
};

class FaultyDevice final : public ForwardingDevice {
  public:
    FaultyDevice(std::shared_ptr<usb::Device> inner, std::shared_ptr<FaultPlan> plan)
        : ForwardingDevice(std::move(inner)), plan_(std::move(plan)) {}
    usb::IoResult Write(std::span<const std::uint8_t> data, Millis timeout) override;
    usb::IoResult Read(std::span<std::uint8_t> buffer) override;
    usb::IoResult ControlOut(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                             std::uint16_t index, Millis timeout) override;

  private:
    std::shared_ptr<FaultPlan> plan_;
};

// Holds every write until the test opens the gate: a call that stays in flight.
class Gate {
  public:
    void Open();
    void WaitOpen();
    // True once a write waits at the gate.
    bool WaitForArrival(Millis limit);

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int waiting_ = 0;
};

class GatedDevice final : public ForwardingDevice {
  public:
    GatedDevice(std::shared_ptr<usb::Device> inner, std::shared_ptr<Gate> gate)
        : ForwardingDevice(std::move(inner)), gate_(std::move(gate)) {}
    usb::IoResult Write(std::span<const std::uint8_t> data, Millis timeout) override;

  private:
    std::shared_ptr<Gate> gate_;
};

}  // namespace tavox::test
