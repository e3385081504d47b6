// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "socket_feed.h"

#include <utility>

#include "tavoxlink.hpp"

namespace tavox::station {

namespace {

// Tracks what each panel's socket last showed and passes changes on to the publisher. The panel's
// events update the state in last_, and Publish() sends a completed copy of it. Comparing with
// last_ keeps repeated events quiet and notices when another programmer has taken a panel. Until
// Use() has set a publisher, the events return without touching last_.
bool Exists(int ch) {
    return ch >= 0 && ch < kPanelCount;
}

}  // namespace

SocketFeed::~SocketFeed() {
    if (!publisher_)
        return;
    // An empty programmer means nothing was published for the panel, and a lost socket stays lost.
    for (int ch = 0; ch < kPanelCount; ++ch) {
        if (!last_[ch].programmer.empty() && last_[ch].state != "lost")
            Publish(ch, "idle", "");
    }
}

void SocketFeed::Use(line::SocketPublisher::Writer writer, std::string station) {
    station_ = std::move(station);
    simulated_ = tavoxlink::UsesVirtualProgrammers();
    publisher_ = std::make_unique<line::SocketPublisher>(std::move(writer));
}

// Names the exceptions only, so an action added later counts as work on a board unless it is
// listed here.
bool SocketFeed::OnBoard(const std::string& action) {
    return action != "download" && action != "delete";
}

void SocketFeed::Began(int ch, const std::string& programmer, const std::string& action,
                       const std::string& project) {
    if (!publisher_ || !Exists(ch) || !OnBoard(action))
        return;
    store::SocketState& last = last_[ch];
    // Another programmer starts from a blank state, so the unit and serial of the old one are not
    // shown under its name. With the same programmer they stay until Ended() replaces them.
    if (last.programmer != programmer) {
        last = store::SocketState{};
        last.programmer = programmer;
    }
    last.project = project;
    last.text.clear();
    Publish(ch, "programming", action);
}

void SocketFeed::Phase(int ch, const std::string& text) {
    // A phase counts only between Began() and the end of the operation, so a late text cannot turn
    // a passed or failed socket back to programming. The same text twice in a row is published
    // once.
    if (!publisher_ || !Exists(ch) || last_[ch].state != "programming" || text.empty() ||
        last_[ch].phase == text)
        return;
    Publish(ch, "programming", text);
}

void SocketFeed::Ended(const store::ProductionRecord& record) {
    const int ch = record.channel;
    if (!publisher_ || !Exists(ch) || !OnBoard(record.action))
        return;
    store::SocketState& last = last_[ch];
    last.programmer = record.programmer;
    last.project = record.project;
    last.fingerprint = record.fingerprint;
    last.unit = record.unit;
    last.serial = record.serial;
    last.text = record.passed ? "" : record.text;
    if (record.passed && record.action == "program" && record.serial) {
        // A board programmed with its number is verified with it next: not done yet, and
        // counted once, by its verify.
        Publish(ch, "programming", "verify");
        return;
    }
    Publish(ch, record.passed ? "passed" : "failed", "");
}

void SocketFeed::Armed(int ch, const std::string& programmer) {
    if (!publisher_ || !Exists(ch))
        return;
    store::SocketState& last = last_[ch];
    if (last.programmer != programmer) {
        last = store::SocketState{};
        last.programmer = programmer;
    } else if (last.state == "armed") {
        return;
    }
    Publish(ch, "armed", "");
}

void SocketFeed::Marked(int ch, TPanelState state, const std::string& programmer) {
    if (!publisher_ || !Exists(ch))
        return;
    store::SocketState& last = last_[ch];
    // A lost socket keeps its programmer, so a repeated psNone publishes nothing and the same
    // programmer coming back is recognised and goes idle.
    switch (state) {
        case TPanelState::psNone:
            // The programmer the socket was published with is gone.
            if (!last.programmer.empty() && last.state != "lost")
                Publish(ch, "lost", "");
            return;
        case TPanelState::psIdle:
            if (programmer.empty() || programmer == "?")
                return;
            // If A has passed and B turns up ready on the panel, two states go out in order: A
            // lost, then B idle.
            if (last.programmer != programmer) {
                if (!last.programmer.empty() && last.state != "lost")
                    Publish(ch, "lost", "");  // another programmer took the panel
                last = store::SocketState{};
                last.programmer = programmer;
            } else if (last.state != "programming" && last.state != "lost") {
                return;  // armed, or a board to take out, or idle already
            }
            Publish(ch, "idle", "");
            return;
        default:
            return;  // the operations themselves tell what runs
    }
}

void SocketFeed::Released(int ch) {
    if (publisher_ && Exists(ch) && last_[ch].state == "armed")
        Publish(ch, "idle", "");
}

// The station, channel and simulated flag are added to the copy only. The text is also cleared
// only there, for states that have no result to explain; last_ keeps it.
void SocketFeed::Publish(int ch, std::string state, std::string phase) {
    store::SocketState& last = last_[ch];
    last.state = std::move(state);
    last.phase = std::move(phase);
    store::SocketState s = last;
    s.station = station_;
    s.channel = ch;
    s.simulated = simulated_;
    if (s.state == "programming" || s.state == "idle" || s.state == "armed")
        s.text.clear();
    publisher_->Publish(std::move(s));
}

}  // namespace tavox::station
