// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Every exported function as a row of a table, called through the C interface with arguments
// a test chooses: null pointers, odd counts, channel numbers at the edges, odd file names.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/channel_registry.h"
#include "api/tavoxlink.h"
#include "device_decorators.h"
#include "sim/sim_bus.h"
#include "virtual_clock.h"

namespace tavox::test {

struct Args {
    std::int32_t channel = 0;
    std::uint8_t* data = nullptr;
    std::int32_t address = 0;
    std::int32_t count = 16;
    const char* fileName = "A.PACK";
    std::int32_t* value = nullptr;
    std::int32_t* result = nullptr;
    char* text = nullptr;
};

enum class Needs { Nothing, Data, Name };

struct Exported {
    const char* name;
    Needs needs;
    std::function<void(const Args&)> call;
};

// All 45 functions; GetProgIDs takes `value` as its count and AbortAll takes nothing.
const std::vector<Exported>& AllExported();

// One virtual programmer, searched, its devices counted.
class InterfaceFixture : public ::testing::Test {
  protected:
    InterfaceFixture();
    ~InterfaceFixture() override;

    ScopedVirtualClock clock_;
    std::shared_ptr<DeviceCensus> census_ = std::make_shared<DeviceCensus>();
};

}  // namespace tavox::test
