// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One tick of the shared tick service with 64 clients, and gauge updates that should cost no
// painting at all (paint events are counted to show it).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <QApplication>

#include "kit/gauge/gauge.h"
#include "kit/tick/system_timer.h"
#include "kit/tick/tick_service.h"
#include "scratch_folder.h"

namespace {

using tavox::kit::TGaugeGp;
using tavox::kit::TickService;

// The application lives in main, so that it goes before Qt's own statics do (a static one was
// destroyed after them, and its input devices crashed at exit).
QApplication* g_application = nullptr;

QApplication& application() {
    return *g_application;
}

class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    long count = 0;

  protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        return false;
    }
};

// Half the clients tick every tick, a quarter every 5 ticks, a quarter are blink clients.
void BM_TickWith64Clients(benchmark::State& state) {
    TickService service;
    long calls = 0;
    for (int i = 0; i < 64; ++i) {
        if (i % 4 == 3) {
            service.RegisterBlinker([&calls] { ++calls; });
        } else {
            const int id = service.RegisterTicker([&calls] { ++calls; });
            service.SetTickerTime(id, i % 2 == 0 ? 50 : 300);
        }
    }
    for (auto _ : state) {
        service.tick();
    }
    benchmark::DoNotOptimize(calls);
    state.counters["calls_per_tick"] =
        benchmark::Counter(static_cast<double>(calls) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_TickWith64Clients);

// The station's gauge shown, then driven in ways that leave the drawn bar as it is.
struct ShownGauge {
    ShownGauge() {
        gauge.setGeometry(0, 0, 20, 169);
        gauge.setSegmWidth(6);
        gauge.setBevWidth(0);
        gauge.setBordWidth(0);
        gauge.setPercent(50);
        gauge.show();
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
        paints = std::make_unique<PaintCounter>(gauge);
    }
    QApplication& app = application();  // before any widget
    TickService ticks;
    TGaugeGp gauge{nullptr, ticks};
    std::unique_ptr<PaintCounter> paints;
};

void reportPaints(benchmark::State& state, const ShownGauge& shown) {
    QApplication::processEvents();  // any update requested would be painted now
    state.counters["paint_events"] = benchmark::Counter(static_cast<double>(shown.paints->count));
}

// Percentages that stay within one segment: the count is compared and nothing is drawn.
void BM_GaugeUpdateWithinSegment(benchmark::State& state) {
    ShownGauge shown;
    bool flip = false;
    for (auto _ : state) {
        shown.gauge.setPercent(flip ? 50.0 : 50.5);
        flip = !flip;
    }
    reportPaints(state, shown);
}
BENCHMARK(BM_GaugeUpdateWithinSegment);

// A settled damped gauge on every tick.
void BM_GaugeSettledDampingTick(benchmark::State& state) {
    ShownGauge shown;
    shown.gauge.setDamping(4);
    for (int i = 0; i < 200; ++i) {
        shown.ticks.tick();
    }
    QApplication::processEvents();
    shown.paints->count = 0;
    for (auto _ : state) {
        shown.ticks.tick();
    }
    reportPaints(state, shown);
}
BENCHMARK(BM_GaugeSettledDampingTick);

// For comparison: every update changes the segment count and is painted.
void BM_GaugeUpdateChangingSegment(benchmark::State& state) {
    ShownGauge shown;
    bool flip = false;
    for (auto _ : state) {
        shown.gauge.setPercent(flip ? 20.0 : 80.0);
        flip = !flip;
        QApplication::processEvents();
    }
    reportPaints(state, shown);
    state.counters["paints_per_update"] = benchmark::Counter(
        static_cast<double>(shown.paints->count) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_GaugeUpdateChangingSegment);

}  // namespace

int main(int argc, char** argv) {
    // Caches and settings Qt may write go into a folder of the benchmark's own.
    const tavox::bench::ScratchFolder scratch("tavox-kit-bench");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    g_application = &app;
    tavox::kit::useDrivenTicks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_application = nullptr;
    return 0;
}
