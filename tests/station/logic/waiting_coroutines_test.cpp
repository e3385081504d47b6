// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Coroutines parked on the executor: woken once, from the event loop, however often the executor
// frees up before the loop turns.
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QObject>

#include "logic/waiting_coroutines.h"

namespace tavox::station::test {
namespace {

QCoro::Task<> ParkAndCount(WaitingCoroutines& waiting, int& resumed) {
    co_await waiting.Wait();
    ++resumed;
}

TEST(WaitingCoroutines, WakesEachParkedCoroutineOnceFromTheEventLoop) {
    QObject owner;
    WaitingCoroutines waiting(owner);
    int first = 0;
    int second = 0;
    auto a = ParkAndCount(waiting, first);
    auto b = ParkAndCount(waiting, second);

    waiting.WakeAll();
    EXPECT_EQ(first, 0) << "resumed inside the call that woke it";
    // Freed up again before the loop turns: nobody is parked any more, so nothing more happens.
    waiting.WakeAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(first, 1);
}

TEST(WaitingCoroutines, ACoroutineParkedAfterAWakeWaitsForTheNext) {
    QObject owner;
    WaitingCoroutines waiting(owner);
    int early = 0;
    int late = 0;
    auto a = ParkAndCount(waiting, early);
    waiting.WakeAll();
    auto b = ParkAndCount(waiting, late);
    QCoreApplication::processEvents();
    EXPECT_EQ(early, 1);
    EXPECT_EQ(late, 0);
    waiting.WakeAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(late, 1);
}

}  // namespace
}  // namespace tavox::station::test
