// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Widget tests render offscreen; the kit's tick is driven by the tests, never by a clock.
#include <gtest/gtest.h>

#include <QApplication>

#include "kit/tick/system_timer.h"

int main(int argc, char** argv) {
    // Test discovery runs the binary without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    tavox::kit::useDrivenTicks();
    return RUN_ALL_TESTS();
}
