// A gang run: the steps of one command line on every chosen device, all devices at once.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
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
    std::vector<DeviceRecord> records;  // step by step, each step in device order
    int passed = 0;                     // devices that passed every step
    int failed = 0;
    std::vector<std::string> problems;  // failures of the run itself (the serial state file)
};

// Each step runs on the devices that passed the steps before it. `onRecord` sees every record
// on the calling thread, in device order, when its step has ended on all devices. A verify
// after a programming step that wrote serial numbers writes each device's number again before
// it starts. A serial state that cannot be written fails the devices of that step, not the run.
GangResult RunGang(const std::vector<Device>& devices, const GangPlan& plan, StepContext& context,
                   Executor& executor, const std::function<void(const DeviceRecord&)>& onRecord);

}  // namespace tavox::cli
