// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The setting of every fuzz input: a virtual clock, two programmers under the device seam and the
// channel list found on them. Between inputs the channels are put back as a search leaves them.
#pragma once

#include <memory>

#include "fuzz_bus.h"
#include "virtual_clock.h"

namespace tavox::fuzz {

class Harness {
  public:
    Harness();

    // Runs the calls of one input, the programmers answering from it.
    void Run(const std::uint8_t* data, std::size_t size);

  private:
    void Search();
    void Settle();

    test::VirtualClock clock_;
    std::shared_ptr<FuzzBus> bus_ = std::make_shared<FuzzBus>(2);
};

}  // namespace tavox::fuzz
