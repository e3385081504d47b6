// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "channel_fixture.h"

#include <algorithm>
#include <cstring>

#include "usb/device.h"

namespace tavox::test {

ChannelFixture::ChannelFixture() {
    usb::SetBusForTesting(bus_);
}

ChannelFixture::~ChannelFixture() {
    // The leased channels outlive this body: members are destroyed in reverse order, so leases_
    // goes before clock_.
    DropChannels();
    usb::SetBusForTesting(nullptr);
}

ScriptedProgrammer& ChannelFixture::AddProgrammer(std::uint32_t serial,
                                                  const std::string& product) {
    return AddDevice(IdentRecord(product, serial));
}

ScriptedProgrammer& ChannelFixture::AddDevice(const Bytes& identAnswer) {
    ScriptedProgrammer& programmer = bus_->Add();
    // Queues a single reaction, used up by the next write, so a second Search needs another answer
    // queued or a responder set.
    programmer.Reply(identAnswer);
    return programmer;
}

void ChannelFixture::Search() {
    AbortAll();
    // The bus offers no count, so the loop runs until At throws past the last device; with two
    // devices, i = 2 ends it.
    for (std::size_t i = 0;; ++i) {
        try {
            bus_->At(i).ClearLog();
        } catch (const std::out_of_range&) {
            break;
        }
    }
}

TUSBreader& ChannelFixture::Channel(int n) {
    const auto list = CurrentChannels();
    // A missing channel list and an index without a channel both end in the same exception.
    std::shared_ptr<TUSBreader> channel = list != nullptr ? list->LeaseAt(n) : nullptr;
    if (channel == nullptr)
        throw std::out_of_range("no such channel");
    // The test holds its channel as a call would, until the fixture ends.
    if (std::find(leases_.begin(), leases_.end(), channel) == leases_.end())
        leases_.push_back(channel);
    // The reference stays valid because leases_ shares ownership, even if a later Search replaces
    // the list.
    return *channel;
}

TextBuffer::TextBuffer() {
    std::memset(data, 'x', sizeof data);
}

}  // namespace tavox::test
