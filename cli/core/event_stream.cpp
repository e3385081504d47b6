// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "event_stream.h"

#include <chrono>

#include "tavoxlink.h"
#include "tavoxlink.hpp"

namespace tavox::cli {

// Builds one JSON object per event and hands it to Emit, which adds a time where there is none and
// writes the line. Started stores the action by channel because Phase is not given one, so Started
// has to come before Phase on the same channel. One mutex guards both that map and the output,
// which lets device threads report at once.
void EventStream::RunStarted(int run, int programmers, const std::vector<Device>& devices) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Device& d : devices)
        list.push_back({{"channel", d.channel}, {"programmer", d.programmer}});
    Emit({{"event", "run"}, {"run", run}, {"programmers", programmers}, {"devices", list}});
}

void EventStream::Started(const Device& device, std::string_view action) {
    {
        // The inner block releases the lock before Emit, which takes the same mutex; std::mutex is
        // not recursive, so holding it across the call would deadlock.
        const std::scoped_lock lock(mutex_);
        actions_[device.channel] = std::string(action);
    }
    Emit({{"event", "started"},
          {"channel", device.channel},
          {"programmer", device.programmer},
          {"action", action}});
}

void EventStream::Phase(const Device& device, const Outcome& status, double fraction) {
    std::string action;
    {
        // The lock is needed even for this lookup, since operator[] inserts an empty action for a
        // channel that has none yet.
        const std::scoped_lock lock(mutex_);
        action = actions_[device.channel];
    }
    Emit({{"event", "phase"},
          {"channel", device.channel},
          {"programmer", device.programmer},
          {"action", action},
          {"result", TPrgResultName(status.code)},
          {"code", status.code},
          {"text", status.text},
          {"fraction", fraction}});
}

void EventStream::Finished(const DeviceRecord& record) {
    // Kept in a variable because begin and end of the loop must come from the same object.
    const nlohmann::ordered_json fields = RecordFields(record);
    nlohmann::ordered_json event = {{"event", "record"}};
    for (auto field = fields.begin(); field != fields.end(); ++field)
        event[field.key()] = field.value();
    Emit(std::move(event));
}

void EventStream::Summary(const RunSummary& s) {
    Emit({{"event", "summary"},
          {"run", s.run},
          {"passed", s.passed},
          {"failed", s.failed},
          {"total_passed", s.totalPassed},
          {"total_failed", s.totalFailed},
          {"problems", s.problems},
          {"simulated", tavoxlink::UsesVirtualProgrammers()}});
}

void EventStream::Board(const Device& device, std::string_view kind,
                        const nlohmann::ordered_json& fields) {
    nlohmann::ordered_json event = {
        {"event", kind}, {"channel", device.channel}, {"programmer", device.programmer}};
    for (auto field = fields.begin(); field != fields.end(); ++field)
        event[field.key()] = field.value();
    Emit(std::move(event));
}

void EventStream::Emit(nlohmann::ordered_json event) {
    // The record's own time stays; every other event is stamped now.
    if (!event.contains("time")) {
        // An ordered object keeps insertion order, so it is rebuilt to put the time second: event,
        // run, devices becomes event, time, run, devices.
        nlohmann::ordered_json stamped = {{"event", event["event"]},
                                          {"time", IsoTime(std::chrono::system_clock::now())}};
        for (auto field = event.begin(); field != event.end(); ++field) {
            if (field.key() != "event")
                stamped[field.key()] = field.value();
        }
        event = std::move(stamped);
    }
    const std::string line = SafeJson(event) + "\n";
    // The text is finished before the lock is taken, so threads wait only for the write, and lines
    // of different devices cannot mix.
    const std::scoped_lock lock(mutex_);
    out_ << line << std::flush;
}

}  // namespace tavox::cli
