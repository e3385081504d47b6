// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Widget tests render offscreen; the kit's tick is driven by the tests, never by a clock.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include "kit/tick/system_timer.h"

int main(int argc, char** argv) {
    // Test discovery runs the binary without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    // The station writes a record of every operation it ends: into a store of the tests' own,
    // never into the user's.
    const QString state = QDir::temp().filePath(
        QStringLiteral("tavox-station-tests-%1").arg(QCoreApplication::applicationPid()));
    qputenv("XDG_STATE_HOME", state.toLocal8Bit());
    qputenv("TAVOX_CONFIG", (state + QStringLiteral("/tavox.conf")).toLocal8Bit());
    qunsetenv("TAVOX_DB");
    QApplication app(argc, argv);
    tavox::kit::useDrivenTicks();
    const int failed = RUN_ALL_TESTS();
    QDir(state).removeRecursively();
    return failed;
}
