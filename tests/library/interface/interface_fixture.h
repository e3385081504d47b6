// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Every exported function as a row of a table, called through the C interface with arguments
// a test chooses: null pointers, odd counts, channel numbers at the edges, odd file names.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "api/channel_registry.h"
#include "api/tavoxlink.h"
#include "device_decorators.h"
#include "ordinal_calls.h"
#include "sim/sim_bus.h"
#include "virtual_clock.h"

namespace tavox::test {

// The interface tests' arguments: a block of 16 bytes, a card file name, and a fuse selector
// with bits beyond the low byte that GetFuses must ignore.
struct Args : OrdinalArgs {
    Args() {
        count = 16;
        fileName = "A.PACK";
        selector = 0x1FF;
    }
};

using Exported = ExportedFunction;

inline const std::array<ExportedFunction, TAVOX_ORDINAL_COUNT>& AllExported() {
    return ExportedFunctions();
}

// One virtual programmer, searched, its devices counted.
class InterfaceFixture : public ::testing::Test {
  protected:
    InterfaceFixture();
    ~InterfaceFixture() override;

    ScopedVirtualClock clock_;
    std::shared_ptr<DeviceCensus> census_ = std::make_shared<DeviceCensus>();
};

}  // namespace tavox::test
