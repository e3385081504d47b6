// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A gang run: the steps of one command line on every chosen device, all devices at once.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "serial_state.h"
#include "step.h"

namespace tavox::cli {

// Runs one job per device. The program gives every device a thread of its own; tests run them
// one after another on one thread.
class Executor {
  public:
    virtual ~Executor() = default;
    virtual void RunEach(std::size_t count, const std::function<void(std::size_t)>& job) = 0;
};

class ThreadExecutor final : public Executor {
  public:
    void RunEach(std::size_t count, const std::function<void(std::size_t)>& job) override;
};

class InlineExecutor final : public Executor {
  public:
    void RunEach(std::size_t count, const std::function<void(std::size_t)>& job) override;
};

struct GangPlan {
    std::vector<Step> steps;
    SerialState* serials = nullptr;  // needed when a step injects serial numbers
    bool burnOnFail = false;         // a failed device keeps its number instead of returning it
};

struct GangResult {
    std::vector<DeviceRecord> records;  // step by step, each step in channel order
    int passed = 0;                     // devices that passed every step
    int failed = 0;
};

// Each step runs on the devices that passed the steps before it. `onRecord` sees every record
// on the calling thread, in channel order, when its step has ended on all devices.
GangResult RunGang(const std::vector<Device>& devices, const GangPlan& plan, StepContext& context,
                   Executor& executor, const std::function<void(const DeviceRecord&)>& onRecord);

}  // namespace tavox::cli
