// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "auto_channel.h"

#include "library_call.h"
#include "tavoxlink.h"

namespace tavox::cli {

using unattended::Happening;

AutoChannel::AutoChannel(Device device, const GangPlan& plan, unattended::TargetSupply supply,
                         StepContext& context, AutoListener& listener)
    : device_(std::move(device)),
      plan_(plan),
      supply_(supply),
      context_(context),
      listener_(listener),
      // The presence reads are library calls like any other: -v shows each of them.
      calls_([ch = device_.channel](std::string_view function, std::int32_t result,
                                    std::string_view text) {
          Observed(ch, function, Outcome{result, std::string(text)});
      }),
      watch_(calls_, device_.channel, supply, [this] { return Now(); }) {}

unattended::Millis AutoChannel::Now() const {
    return std::chrono::duration_cast<unattended::Millis>(context_.pacer.Now().time_since_epoch());
}

void AutoChannel::Prepare(const std::string& file) {
    const int ch = device_.channel;
    const Outcome state =
        CallLibrary(ch, "GetFileState", [&](auto r, auto t) { GetFileState(ch, r, t); });
    if (state.code == resOk)
        CallLibrary(ch, "CloseAfile", [&](auto r, auto t) { CloseAfile(ch, r, t); });
    // The open also reports the target's condition (no board, say): the file is open all the
    // same. Only a missing file, card or programmer takes the channel out.
    const Outcome open =
        CallLibrary(ch, "OpenAfile", [&](auto r, auto t) { OpenAfile(ch, file.c_str(), r, t); });
    if (unattended::MeansChannelLost(open.code))
        Apply(channel_.OnLost(open.text, open.code, Now()));
}

void AutoChannel::Turn() {
    if (!channel_.WantsPresence())
        return;
    if (!storeWait_.empty() && Now() < retryAt_)
        return;
    Apply(watch_.ProbeOnce(channel_));
}

void AutoChannel::Apply(const std::vector<Happening>& happenings) {
    for (const Happening& happening : happenings) {
        listener_.Happened(device_, channel_, happening);
        if (happening.kind == Happening::Kind::StartCycle)
            RunBoard();
    }
}

void AutoChannel::RunBoard() {
    // A gang run of this one device: the steps and the serial number bookkeeping are the
    // clicked run's own.
    InlineExecutor inline_;
    const GangResult result = RunGang({device_}, plan_, context_, inline_, nullptr);
    if (result.noNumbers) {
        // Nothing touched the board: it stays in its socket, the channel arms again and the
        // board starts afresh once the store issues numbers. No record of it: it was never
        // worked on.
        storeWait_ = *result.noNumbers;
        retryAt_ = Now() + kNumberRetry;
        channel_.Rearm();
        listener_.StoreWait(device_, channel_, storeWait_);
        return;
    }
    if (!storeWait_.empty()) {
        storeWait_.clear();
        listener_.StoreWait(device_, channel_, storeWait_);
    }
    unattended::CycleEnd end{unattended::CycleEnd::Kind::Passed, progDone, "operation successful"};
    for (const DeviceRecord& record : result.records) {
        if (record.serial)
            lastSerial_ = record.serial;
        if (!record.passed) {
            end = unattended::ReadCycleEnd(record.outcome.code, record.outcome.text);
            // A step that failed with a code that would pass a cycle (an exception, say) is the
            // board's failure all the same.
            if (end.kind == unattended::CycleEnd::Kind::Passed)
                end.kind = unattended::CycleEnd::Kind::Failed;
        }
    }
    if (result.records.empty())
        end = {unattended::CycleEnd::Kind::Failed, resNone, "no step ran"};
    listener_.BoardRecords(device_, result);
    Apply(channel_.OnCycleEnd(end, Now()));
}

}  // namespace tavox::cli
