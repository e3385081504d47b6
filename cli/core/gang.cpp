// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gang.h"

#include <fmt/format.h>

#include <optional>
#include <thread>

#include "cycle/serial_settlement.h"
#include "store_error.h"
#include "tavoxlink.h"
#include "usage_error.h"

namespace tavox::cli {

// Runs the planned steps one after another, each on all devices still active, through an executor
// that returns when every job has ended. For each step RunGang issues serial numbers if needed,
// runs the devices, settles the numbers by how far each one came, and then completes and reports
// the records. Devices that fail leave the active list and are skipped by later steps. Jobs write
// only to their own slot of the records, so the shared bookkeeping stays on the calling thread.
void ThreadExecutor::RunEach(std::size_t count, const std::function<void(std::size_t)>& job) {
    // The jthread destructors join at the end of this function, which keeps the reference to `job`
    // valid for every thread. An exception that escapes a job ends the process through
    // std::terminate.
    std::vector<std::jthread> threads;
    threads.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        threads.emplace_back([&job, i] { job(i); });
}

void InlineExecutor::RunEach(std::size_t count, const std::function<void(std::size_t)>& job) {
    for (std::size_t i = 0; i < count; ++i)
        job(i);
}

namespace {

// A device the step could not start on, with the reason.
DeviceRecord NotStarted(const Step& step, const Device& device, const std::string& why) {
    DeviceRecord record;
    record.time = std::chrono::system_clock::now();
    record.programmer = device.programmer;
    record.channel = device.channel;
    record.action = std::string(StepName(step.kind));
    record.project = step.file;
    // `passed` keeps its default of false, so the device drops out like one that failed while
    // running.
    record.outcome = {FileErr, why};
    return record;
}

}  // namespace

GangResult RunGang(const std::vector<Device>& devices, const GangPlan& plan, StepContext& context,
                   Executor& executor, const std::function<void(const DeviceRecord&)>& onRecord,
                   const BoardsInSockets& boards) {
    GangResult result;
    std::vector<std::size_t> active;
    for (std::size_t d = 0; d < devices.size(); ++d)
        active.push_back(d);
    // Indexed by position in `devices`, as is `writtenNumber`; `numbers` and `records` are indexed
    // by position in `active`. If device 1 of three has failed, `active` is {0, 2} and records[1]
    // belongs to device 2.
    std::vector<bool> failed(devices.size(), false);
    // What the last programming step wrote into each device, for a verify after it.
    std::optional<SerialInjection> written;
    std::vector<std::optional<std::uint64_t>> writtenNumber(devices.size());

    for (const Step& planned : plan.steps) {
        if (active.empty())
            break;
        // A copy, because a verify changes its serial injection below and the plan is const.
        Step step = planned;
        std::vector<std::optional<std::uint64_t>> numbers(active.size());
        std::vector<DeviceRecord> records(active.size());
        bool started = true;
        // Devices only ever leave `active`, so each one here also took part in the step that set
        // `written`.
        if (step.kind == StepKind::verify && written) {
            step.serial = written;
            for (std::size_t i = 0; i < active.size(); ++i)
                numbers[i] = writtenNumber[active[i]];
        } else if (step.kind == StepKind::verify) {
            step.serial.reset();
        }
        // Numbers go one per device in device order, issued before any device starts.
        store::RecordStore* const serials =
            step.kind == StepKind::program && step.serial ? plan.serials.store : nullptr;
        if (serials != nullptr) {
            std::vector<store::Recipient> recipients;
            for (const std::size_t d : active)
                recipients.push_back(
                    {devices[d].programmer, devices[d].channel, plan.serials.station, step.file});
            std::vector<std::uint64_t> taken;
            try {
                // A number that its format cannot hold stops the run before any device starts.
                taken = line::IssueNumbers(*serials, plan.serials.series, recipients, *step.serial);
            } catch (const line::SerialNumberError& e) {
                throw UsageError(e.what());
            } catch (const store::StoreError& e) {
                // Numbers that cannot be recorded as issued are not used.
                for (std::size_t i = 0; i < active.size(); ++i) {
                    records[i] = NotStarted(step, devices[active[i]],
                                            fmt::format("no serial number issued: {}", e.what()));
                    context.progress.Finished(records[i]);
                }
                result.noNumbers = e.what();
                started = false;
            }
            // After a store error `taken` is still empty, so no device gets a number.
            for (std::size_t i = 0; i < taken.size(); ++i)
                numbers[i] = taken[i];
        }
        if (started) {
            executor.RunEach(active.size(), [&](std::size_t i) {
                records[i] = RunStep(step, devices[active[i]], numbers[i], context);
            });
        }
        if (step.kind == StepKind::program || step.kind == StepKind::erase) {
            // An erase, or a programming step without numbers from the store, clears this, so that
            // a later verify does not expect a number that is no longer in the chip.
            written = step.kind == StepKind::program && step.serial && plan.serials.store != nullptr
                          ? step.serial
                          : std::nullopt;
            for (std::size_t i = 0; i < active.size(); ++i)
                writtenNumber[active[i]] = written ? numbers[i] : std::nullopt;
        }

        // Without `started` no number was issued, and the dereference of numbers[i] below would be
        // undefined. Settling comes after RunEach because it needs the final reach of every
        // device.
        if (serials != nullptr && started) {
            // Each by how far it got; a number nobody knows about stays issued for good.
            std::vector<line::NumberReach> reached;
            for (std::size_t i = 0; i < active.size(); ++i)
                reached.push_back({*numbers[i], records[i].serialReach});
            if (std::string problem =
                    line::SettleNumbers(*serials, plan.serials.series, reached, plan.burnOnFail);
                !problem.empty())
                result.problems.push_back(std::move(problem));
        }
        for (std::size_t i = 0; i < active.size(); ++i) {
            // The list of units may be shorter than the list of devices.
            if (active[i] < boards.units.size())
                records[i].unit = boards.units[active[i]];
            // Looks up the unit set just above, so the order of the two matters.
            records[i].rework = boards.reworked.contains(records[i].unit);
        }
        std::vector<std::size_t> next;
        for (std::size_t i = 0; i < active.size(); ++i) {
            if (records[i].passed)
                next.push_back(active[i]);
            else
                failed[active[i]] = true;
            // The callback has to run before the record is moved into the result.
            if (onRecord)
                onRecord(records[i]);
            result.records.push_back(std::move(records[i]));
        }
        active = std::move(next);
    }
    // Counts devices, not records: with four devices, one failing in the first step and one in the
    // second, the result is 2 passed and 2 failed. A plan without steps counts every device as
    // passed.
    for (const bool f : failed)
        ++(f ? result.failed : result.passed);
    return result;
}

}  // namespace tavox::cli
