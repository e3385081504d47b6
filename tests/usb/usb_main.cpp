// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The emulated-USB tests need umockdev's preload library in the process from its start.
#include <gtest/gtest.h>

#include "usb_emulation.h"

int main(int argc, char** argv) {
    tavox::test::RequireUmockdevPreload(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
