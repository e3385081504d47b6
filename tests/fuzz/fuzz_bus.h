// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Programmers whose every answer comes from the fuzz input: for each packet the library writes,
// the input says whether an answer comes, when, how long it is and what it holds.
#pragma once

#include <memory>

#include "answer_stream.h"
#include "usb/device.h"

namespace tavox::fuzz {

class FuzzBus final : public usb::Bus {
  public:
    explicit FuzzBus(int devices) : devices_(devices) {}

    // The input the programmers answer from; null makes them answer only the identification,
    // as a Tavox programmer would, and nothing else.
    void Feed(InputStream* input) { input_ = input; }
    InputStream* Input() const { return input_; }

    usb::OpenResult Open(int index) override;
    void SetEventHandler(std::function<void(usb::BusEvent)>) override {}

  private:
    int devices_;
    InputStream* input_ = nullptr;
};

}  // namespace tavox::fuzz
