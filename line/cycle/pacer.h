// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// Time for a cycle's poll: how it waits between status answers and how it tells elapsed time.
// Hosts use the system clock; tests give their own (the virtual clock).
#pragma once

#include <chrono>
#include <thread>

namespace tavox::line {

class Pacer {
  public:
    virtual ~Pacer() = default;
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
    virtual std::chrono::steady_clock::time_point Now() = 0;
};

class SystemPacer final : public Pacer {
  public:
    void Sleep(std::chrono::milliseconds duration) override {
        std::this_thread::sleep_for(duration);
    }
    std::chrono::steady_clock::time_point Now() override {
        return std::chrono::steady_clock::now();
    }
};

}  // namespace tavox::line
