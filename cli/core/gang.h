// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A gang run: the steps of one command line on every chosen device, all devices at once.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "record_store.h"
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

// Where the numbers of a step that injects serial numbers come from.
struct SerialSource {
    store::RecordStore* store = nullptr;
    std::string series;
    std::string station;  // recorded beside every number issued
};

struct GangPlan {
    std::vector<Step> steps;
    SerialSource serials;     // needed when a step injects serial numbers
    bool burnOnFail = false;  // even a number that never reached its chip is used up
};

// The boards in the sockets: each device's unit, in device order (none for a device beyond the
// list or with an empty one), and those the run reworks (they passed before); their records
// say so.
struct BoardsInSockets {
    std::vector<std::string> units;
    std::set<std::string> reworked;
};

struct GangResult {
    std::vector<DeviceRecord> records;  // step by step, each step in device order
    int passed = 0;                     // devices that passed every step
    int failed = 0;
    std::vector<std::string> problems;  // failures of the run itself (the record store)
    // The store could not issue the numbers of a step: its devices were not touched.
    std::optional<std::string> noNumbers;
};

// Each step runs on the devices that passed the steps before it. `onRecord` sees every record
// on the calling thread, in device order, when its step has ended on all devices. A verify
// after a programming step that wrote serial numbers writes each device's number again before
// it starts.
// Serial numbers are issued in the store before a device starts, and afterwards marked used,
// or returned when they provably never reached the chip; a number whose outcome is unknown (a
// time-out, a lost programmer, a killed process) stays issued and is never handed out again.
// A store that cannot issue numbers fails the devices of that step, not the run.
GangResult RunGang(const std::vector<Device>& devices, const GangPlan& plan, StepContext& context,
                   Executor& executor, const std::function<void(const DeviceRecord&)>& onRecord,
                   const BoardsInSockets& boards = {});

}  // namespace tavox::cli
