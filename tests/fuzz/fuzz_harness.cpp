// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fuzz_harness.h"

#include "api/channel_registry.h"
#include "api/tavoxlink.h"
#include "call_program.h"

namespace tavox::fuzz {
namespace {
// Longer than every answer delay, so that nothing of one input reaches the next.
constexpr Millis kSettle{3000};
}  // namespace

Harness::Harness() {
    // The clock is passed by address and is a member, so the harness must live as long as the
    // clock is in use. Clock and bus are installed before the search that relies on them.
    SetActiveClock(&clock_);
    usb::SetBusForTesting(bus_);
    ProjectFilePath();
    Search();
}

void Harness::Search() {
    bus_->Feed(nullptr);
    AbortAll();
}

void Harness::Run(const std::uint8_t* data, std::size_t size) {
    InputStream input(data, size);
    bus_->Feed(&input);
    FuzzCall call;
    for (int i = 0; i < kMaxCallsPerInput && ReadCall(input, call); ++i)
        RunCall(call);
    // The input is a local of this function and the bus keeps a bare pointer to it, so the pointer
    // is dropped before returning.
    bus_->Feed(nullptr);
    Settle();
}

void Harness::Settle() {
    clock_.SleepFor(kSettle);
    const auto list = CurrentChannels();
    bool standard = list != nullptr && list->ChannelCount() == 2;
    for (int i = 0; standard && i < 2; ++i)
        standard = list->LeaseAt(i)->IsOpen();
    // A missing list, a count other than two or a closed channel calls for a new search; otherwise
    // resetting the fields is enough.
    if (!standard) {
        Search();
        return;
    }
    for (int i = 0; i < 2; ++i) {
        TUSBreader& ch = *list->LeaseAt(i);
        ch.FlushQueue();
        ch.StatusCode = progFound;
        ch.StatusText.clear();
        ch.CycleKind = kNoCycle;
        ch.NoReply = false;
        ch.LastStatusByte = 0;
        ch.ProtectionByte = 0;
        ch.ReplyTimeout = kDefaultReplyTimeout;
    }
}

}  // namespace tavox::fuzz
