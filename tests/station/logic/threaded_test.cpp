// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The threaded executor: one worker per channel on the real clock, with the handlers resuming on
// the test's thread through the event loop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QThread>

#include "api/channel_registry.h"
#include "logic/prog_main.h"
#include "logic/thread_executor.h"
#include "recording_view.h"
#include "sim/sim_bus.h"
#include "usb/device.h"

namespace tavox::station::test {
namespace {

using namespace std::chrono_literals;

TEST(ThreadExecutor, CallsOfAChannelInOrderChannelsAtOnceAndAbortAllAlone) {
    ThreadExecutor executor;
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<bool> aloneOverlapped{false};
    std::vector<int> order0;
    auto call = [&](std::vector<int>* order, int n) {
        return [&, order, n] {
            const int now = ++running;
            most = std::max(most.load(), now);
            std::this_thread::sleep_for(30ms);
            if (order != nullptr) {
                order->push_back(n);
            }
            --running;
        };
    };
    auto a = executor.Run(0, call(&order0, 1));
    auto b = executor.Run(0, call(&order0, 2));
    auto c = executor.Run(1, call(nullptr, 0));
    std::atomic<bool> aloneDone{false};
    std::atomic<bool> dBeforeAlone{false};
    auto alone = executor.RunAlone([&] {
        aloneOverlapped = running.load() != 0;
        aloneDone = true;
    });
    // Asked after the search's call: it waits until that call has run.
    auto d = executor.Run(2, [&] { dBeforeAlone = !aloneDone.load(); });
    QCoro::waitFor(alone);
    QCoro::waitFor(d);
    QCoro::waitFor(a);
    QCoro::waitFor(b);
    QCoro::waitFor(c);
    EXPECT_EQ(order0, (std::vector<int>{1, 2}));
    EXPECT_GE(most.load(), 2);  // channels 0 and 1 ran side by side
    EXPECT_FALSE(aloneOverlapped.load());
    EXPECT_FALSE(dBeforeAlone.load());
    EXPECT_EQ(executor.InFlight(), 0);
}

// Two virtual programmers with fast timing, found and programmed through the threaded executor.
TEST(ThreadedStation, SearchAndProgramAll) {
    const std::string bench = testing::TempDir() + "/threaded_bench.json";
    // Fast timing of its own, so the test stays short whatever the simulator's defaults are.
    const std::string fast =
        R"({"timing":{"erase_ms":1,"flash_page_ms":1,"verify_page_ms":1,"eeprom_page_ms":1,)"
        R"("userrow_ms":1,"fuses_ms":1}})";
    std::ofstream(bench) << R"({"latency_ms":0,"programmers":[)" << fast << "," << fast << "]}";
    usb::SetBusForTesting(sim::CreateBus(bench));

    {
        RecordingView view;
        ThreadExecutor executor;
        Library library;
        const HintSetting settings(QString::fromStdString(testing::TempDir() + "/bin/tavostation"),
                                   QString::fromStdString(testing::TempDir() + "/config"));
        TProgMain station(view, executor, library, settings);
        station.Start();

        QCoro::waitFor(station.SearchProgrammers());
        ASSERT_EQ(station.ReadyCount(), 2);
        EXPECT_EQ(view.status, QStringLiteral("Tavo 2 found"));

        QCoro::waitFor(station.ProgramAll());
        EXPECT_EQ(station.Panel(0).State, TPanelState::psProgram);
        EXPECT_EQ(station.Panel(1).State, TPanelState::psProgram);
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (station.Timer1Enabled() && std::chrono::steady_clock::now() < deadline) {
            QThread::msleep(50);
            QCoro::waitFor(station.PollCycles());
        }
        EXPECT_EQ(view.panels[0].status, QStringLiteral("operation successful"));
        EXPECT_EQ(view.panels[1].status, QStringLiteral("operation successful"));
        EXPECT_EQ(view.status, QStringLiteral("ready"));
    }
    DropChannels();
    usb::SetBusForTesting(nullptr);
    usb::ResetProcessBusForTesting();
}

// Closing the window ends the handlers it started and did not await: a read-back waiting for a
// block ends there, lets its panel go and shows nothing more, and nothing resumes into the
// controller once it is gone.
TEST(ThreadedStation, EndingTheHandlersStopsAReadBackInFlight) {
    const std::string bench = testing::TempDir() + "/ending_bench.json";
    std::ofstream(bench) << R"({"latency_ms":5,"programmers":[{}]})";
    usb::SetBusForTesting(sim::CreateBus(bench));
    {
        RecordingView view;
        ThreadExecutor executor;
        Library library;
        const HintSetting settings(QString::fromStdString(testing::TempDir() + "/bin/tavostation"),
                                   QString::fromStdString(testing::TempDir() + "/config"));
        {
            TProgMain station(view, executor, library, settings);
            station.Start();
            QCoro::waitFor(station.SearchProgrammers());
            ASSERT_EQ(station.ReadyCount(), 1);
            station.OpenChannelMenu(0);

            station.Tasks().Adopt(station.ReadBackFlash());
            ASSERT_EQ(station.Tasks().Running(), 1);
            ASSERT_TRUE(station.Panel(0).InFlight);
            const qsizetype before = view.log.size();

            station.EndTasks();
            EXPECT_EQ(station.Tasks().Running(), 0);
            EXPECT_EQ(station.Tasks().Waiting(), 0);
            EXPECT_FALSE(station.Panel(0).InFlight);
            // Neither the read-back's end nor its closing beep.
            for (const QString& entry : view.LogSince(before)) {
                EXPECT_FALSE(entry.contains(QStringLiteral("read flash"))) << entry.toStdString();
                EXPECT_NE(entry, QStringLiteral("beep"));
            }
        }
        // Events still queued for the window find no handler of the controller.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    }
    DropChannels();
    usb::SetBusForTesting(nullptr);
    usb::ResetProcessBusForTesting();
}

}  // namespace
}  // namespace tavox::station::test
