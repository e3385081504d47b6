// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "socket_progress.h"

#include <utility>

#include "tavoxlink.hpp"

namespace tavox::cli {

// Sits between a run and its own progress view: Started, Phase and Finished become a socket state
// for the publisher first and then go on to the view, while Recorded and Channel reach only the
// publisher. Publish builds each state from the event and from what last_ remembers of that
// channel's board, under the one mutex that guards both maps. The destructor sends idle for the
// channels that were published before, so the publisher must still be alive then.
SocketProgress::SocketProgress(ProgressSink& view, const std::string& storeLocation,
                               std::string station)
    : view_(view),
      station_(std::move(station)),
      simulated_(tavoxlink::UsesVirtualProgrammers()),
      publisher_(line::SocketPublisher::StoreWriter(storeLocation)) {}

SocketProgress::~SocketProgress() {
    // Copied because Publish takes the same mutex and writes to seen_: calling it from a loop that
    // holds the lock would deadlock.
    std::map<int, Device> seen;
    {
        std::lock_guard lock(mutex_);
        seen = seen_;
    }
    for (const auto& [channel, device] : seen)
        Publish(device, "idle", "", nullptr);
}

void SocketProgress::Started(const Device& device, std::string_view action) {
    Publish(device, "programming", std::string(action), nullptr);
    view_.Started(device, action);
}

void SocketProgress::Phase(const Device& device, const Outcome& status, double fraction) {
    Publish(device, "programming", status.text, nullptr);
    view_.Phase(device, status, fraction);
}

void SocketProgress::Finished(const DeviceRecord& record) {
    Publish(Device{record.channel, record.programmer}, record.passed ? "passed" : "failed", "",
            &record);
    view_.Finished(record);
}

void SocketProgress::Recorded(const DeviceRecord& record) {
    Publish(Device{record.channel, record.programmer}, record.passed ? "passed" : "failed", "",
            &record);
}

void SocketProgress::Channel(const ChannelLine& line) {
    switch (line.state) {
        case unattended::ChannelState::Armed:
            Publish(line.device, "armed", "", nullptr);
            return;
        case unattended::ChannelState::Programming:
            return;  // its phases come from the cycle
        case unattended::ChannelState::Passed:
        case unattended::ChannelState::Failed:
            return;  // the cycle's record tells, with its board
        case unattended::ChannelState::Lost:
            Publish(line.device, "lost", "", nullptr, line.reason);
            return;
    }
}

void SocketProgress::Publish(const Device& device, std::string state, std::string phase,
                             const DeviceRecord* record, const std::string& reason) {
    store::SocketState s;
    s.station = station_;
    s.programmer = device.programmer;
    s.channel = device.channel;
    s.state = std::move(state);
    s.phase = std::move(phase);
    s.simulated = simulated_;
    {
        std::lock_guard lock(mutex_);
        seen_[device.channel] = device;
        store::SocketState& last = last_[device.channel];
        // Only a record replaces the remembered board. An event without one, such as idle, goes
        // out with the project, unit and serial of the board before it.
        if (record != nullptr) {
            last.project = record->project;
            last.fingerprint = record->fingerprint;
            last.unit = record->unit;
            last.serial = record->serial;
            last.text = record->passed ? "" : record->outcome.text;
        }
        if (!reason.empty())
            last.text = reason;  // why the channel is out, until a board says otherwise
        s.project = last.project;
        s.fingerprint = last.fingerprint;
        s.unit = last.unit;
        s.serial = last.serial;
        // A failure's text stays in last_ but is held back while programming, so the old reason
        // does not show beside a new phase.
        if (s.state != "programming")
            s.text = last.text;
    }
    publisher_.Publish(std::move(s));
}

}  // namespace tavox::cli
