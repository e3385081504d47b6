// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Drives the real station window on virtual programmers: a fresh station per bench file, the
// window's own buttons, and a 1 ms watchdog timer on the window's thread that both checks the
// awaited condition and measures how long the event loop was kept from running.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "event_timing.h"
#include "logic/library.h"
#include "logic/prog_main.h"
#include "logic/settings.h"
#include "logic/thread_executor.h"
#include "sim/sim_bus.h"
#include "station/ui/channel_panel.h"
#include "station/ui/prog_main_window.h"
#include "station/ui/station_app.h"
#include "usb/device.h"

namespace tavox::station::bench {

// The longest gap between two runs of a 1 ms timer, less the 1 ms it asked for; and of that
// gap, the processor time the window's thread spent itself (a gap much longer than its busy
// time is the machine's scheduler at work, not the station).
class LoopWatchdog {
  public:
    LoopWatchdog() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }

    // Runs the event loop until `done` holds or `limitMs` passed; whether it held.
    bool runUntil(const std::function<bool()>& done, int limitMs) {
        done_ = done;
        QElapsedTimer limit;
        limit.start();
        restart();
        timer_.start();
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop_, &QEventLoop::quit);
        guard.start(limitMs);
        if (!done()) {
            loop_.exec();
        }
        timer_.stop();
        return done();
    }

    double longestBlockMs() const { return longest_; }
    double longestBusyMs() const { return longestBusy_; }

    // With TAVOX_BENCH_VERBOSE set, every stall over one frame, or with over half a frame of the
    // window thread's own work, is printed with this text and the events in it.
    void describeWith(std::function<QString()> describe) { describe_ = std::move(describe); }

  private:
    void restart() {
        longest_ = 0;
        longestBusy_ = 0;
        last_.start();
        lastCpu_ = threadCpuMs();
    }

    void tick() {
        const double gap = static_cast<double>(last_.nsecsElapsed()) / 1e6 - 1.0;
        const double cpu = threadCpuMs();
        const double busy = cpu - lastCpu_;
        longest_ = std::max(longest_, gap);
        longestBusy_ = std::max(longestBusy_, busy);
        if ((gap > 16 || busy > 8) && describe_ &&
            qEnvironmentVariableIsSet("TAVOX_BENCH_VERBOSE")) {
            std::fprintf(stderr, "stall %.1f ms (busy %.1f ms), then: %s\n", gap, busy,
                         qPrintable(describe_()));
            std::fprintf(stderr, "  %d events, %.1f ms in them: %s\n", eventLog().count,
                         eventLog().totalMs,
                         qPrintable(eventLog().slow.join(QStringLiteral(", "))));
        }
        eventLog() = EventLog{};
        last_.start();
        lastCpu_ = cpu;
        if (done_ && done_()) {
            loop_.quit();
        }
    }

    QTimer timer_;
    QEventLoop loop_;
    QElapsedTimer last_;
    double longest_ = 0;
    double longestBusy_ = 0;
    double lastCpu_ = 0;
    std::function<bool()> done_;
    std::function<QString()> describe_;
};

// One station on the programmers of a bench file.
class StationDriver {
  public:
    explicit StationDriver(const std::string& benchPath, const QString& settingsFolder)
        : settings_(settingsFolder + QStringLiteral("/tavostation"), settingsFolder) {
        usb::SetBusForTesting(sim::CreateBus(benchPath));
        station_ = std::make_unique<ui::StationApp>(*executor_, library_, settings_);
        station_->start();
        // The first paint of the window is start-up work, not part of what is measured.
        LoopWatchdog settle;
        settle.runUntil([] { return false; }, 500);
    }

    ~StationDriver() {
        // Calls still on the workers reach into the logic: they end before the station goes.
        executor_.reset();
        station_.reset();
        usb::SetBusForTesting(nullptr);
    }

    ui::ProgMainWindow& window() { return station_->window(); }
    TProgMain& logic() { return station_->logic(); }
    ui::ChannelPanel* panel(int ch) { return window().panel(ch); }

    // Search with the window's button, to the end of the search; the time it took.
    double search(LoopWatchdog& watchdog, int limitMs = 60000) {
        QElapsedTimer clock;
        clock.start();
        window().searchButton()->click();
        const bool ended =
            watchdog.runUntil([&] { return !station_->logic().Searching(); }, limitMs);
        return ended ? static_cast<double>(clock.nsecsElapsed()) / 1e9 : -1;
    }

    // Selects the entry of that name in the first `count` panels.
    void select(int count, const QString& name) {
        for (int ch = 0; ch < count; ++ch) {
            QComboBox* list = panel(ch)->fileList();
            const int index = list->findText(name, Qt::MatchFixedString);
            if (index >= 0) {
                list->setCurrentIndex(index);
                emit list->activated(index);
            }
        }
        LoopWatchdog settle;
        settle.runUntil(
            [&] {
                for (int ch = 0; ch < count; ++ch) {
                    if (panel(ch)->fileName()->text() != name) {
                        return false;
                    }
                }
                return true;
            },
            10000);
    }

    void startProgramAll() { window().programAllButton()->click(); }

    // "Program All" until the first `count` panels show the end of their cycles; the time.
    double programAll(LoopWatchdog& watchdog, int count, int limitMs = 120000) {
        QElapsedTimer clock;
        clock.start();
        window().programAllButton()->click();
        const bool ended = watchdog.runUntil(
            [&] {
                for (int ch = 0; ch < count; ++ch) {
                    if (panel(ch)->status()->text() != QStringLiteral("operation successful")) {
                        return false;
                    }
                }
                return true;
            },
            limitMs);
        return ended ? static_cast<double>(clock.nsecsElapsed()) / 1e9 : -1;
    }

  private:
    std::unique_ptr<ThreadExecutor> executor_ = std::make_unique<ThreadExecutor>();
    Library library_;
    HintSetting settings_;
    std::unique_ptr<ui::StationApp> station_;
};

}  // namespace tavox::station::bench
