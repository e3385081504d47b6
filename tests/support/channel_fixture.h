// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A test fixture with a virtual clock and a bus of scripted programmers, searched through the
// exported AbortAll so that the channels are exactly those a caller would get.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/channel_registry.h"
#include "api/tavoxlink.h"
#include "scripted_device.h"
#include "virtual_clock.h"

namespace tavox::test {

class ChannelFixture : public ::testing::Test {
  protected:
    ChannelFixture();
    ~ChannelFixture() override;

    // A programmer that will identify itself in the next search.
    ScriptedProgrammer& AddProgrammer(std::uint32_t serial = 0x00C0FFEE,
                                      const std::string& product = "Tavox Prog");
    // A device at the next index that answers the identification as given.
    ScriptedProgrammer& AddDevice(const Bytes& identAnswer);

    // AbortAll, then forgets what the search wrote so tests see their own packets only.
    void Search();

    TUSBreader& Channel(int n);
    Millis Now() { return clock_->Elapsed(); }

    ScopedVirtualClock clock_;
    std::vector<std::shared_ptr<TUSBreader>> leases_;
    std::shared_ptr<ScriptedBus> bus_ = std::make_shared<ScriptedBus>();
};

// A caller's text buffer of the size every host passes, prefilled to see what is written.
struct TextBuffer {
    char data[TAVOX_TEXT_MAX + 16];
    TextBuffer();
    operator char*() { return data; }
    std::string str() const { return data; }
};

}  // namespace tavox::test
