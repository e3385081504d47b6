// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Time for the steps: how they wait between polls and how they tell elapsed time. The program
// uses the system clock; tests give their own.
#pragma once

#include <chrono>
#include <thread>

namespace tavox::cli {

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

}  // namespace tavox::cli
