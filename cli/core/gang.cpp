// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gang.h"

#include <optional>
#include <thread>

namespace tavox::cli {

void ThreadExecutor::RunEach(std::size_t count, const std::function<void(std::size_t)>& job) {
    std::vector<std::jthread> threads;
    threads.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        threads.emplace_back([&job, i] { job(i); });
}

void InlineExecutor::RunEach(std::size_t count, const std::function<void(std::size_t)>& job) {
    for (std::size_t i = 0; i < count; ++i)
        job(i);
}

GangResult RunGang(const std::vector<Device>& devices, const GangPlan& plan, StepContext& context,
                   Executor& executor, const std::function<void(const DeviceRecord&)>& onRecord) {
    GangResult result;
    std::vector<const Device*> active;
    for (const Device& device : devices)
        active.push_back(&device);
    std::vector<bool> failed(devices.size(), false);

    for (const Step& step : plan.steps) {
        if (active.empty())
            break;
        // Numbers go one per device in channel order, taken before any device starts.
        std::vector<std::optional<std::uint64_t>> numbers(active.size());
        if (step.serial && plan.serials != nullptr) {
            const std::vector<std::uint64_t> taken = plan.serials->Take(active.size());
            // A number that its format cannot hold stops the run before any device starts.
            try {
                for (const std::uint64_t number : taken)
                    EncodeSerial(number, step.serial->format, step.serial->width);
            } catch (...) {
                plan.serials->GiveBack(taken);
                throw;
            }
            for (std::size_t i = 0; i < active.size(); ++i)
                numbers[i] = taken[i];
        }
        std::vector<DeviceRecord> records(active.size());
        executor.RunEach(active.size(), [&](std::size_t i) {
            records[i] = RunStep(step, *active[i], numbers[i], context);
        });

        std::vector<const Device*> next;
        std::vector<std::uint64_t> unused;
        for (std::size_t i = 0; i < active.size(); ++i) {
            if (records[i].passed) {
                next.push_back(active[i]);
            } else {
                failed[static_cast<std::size_t>(active[i] - devices.data())] = true;
                if (numbers[i] && !plan.burnOnFail)
                    unused.push_back(*numbers[i]);
            }
            if (onRecord)
                onRecord(records[i]);
            result.records.push_back(std::move(records[i]));
        }
        if (plan.serials != nullptr)
            plan.serials->GiveBack(unused);
        active = std::move(next);
    }
    for (const bool f : failed)
        ++(f ? result.failed : result.passed);
    return result;
}

}  // namespace tavox::cli
