// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A full production cycle on virtual programmers, on the real clock, through the public
// interface: download of a 64 KiB project, open, program, poll to the end, read back 64 KiB.
//
// FullCycle (link latency 0) compares the wall time with its floor: the pauses the protocol
// prescribes plus the time the simulated chip takes. Parallel (link latency 1 ms) runs the same
// cycle on 1, 4 and 16 programmers at once, one thread per channel. DemoCycle times a
// programming cycle of each demo project at the default pace, polled as the station polls.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/tavoxlink.h"
#include "sim/demo_projects.h"
#include "sim/programmer_config.h"
#include "sim/project.h"
#include "sim/sim_bus.h"
#include "usb/device.h"

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kImage = 64 * 1024;
constexpr std::size_t kPages = kImage / 256;  // ATmega2560: 256-byte pages
// The chip's pace (the simulator's default timing): erase, then each Flash page written and
// read back.
const auto kChipTime = [] {
    const tavox::sim::TimingConfig pace;
    return pace.erase + kPages * (pace.FlashPage(256) + pace.VerifyPage(256));
}();
// The pauses the protocol prescribes for this cycle: the card check before the download
// (5 ms), the end of the download (100 ms), the open (20 ms) and one 150 ms pause per
// read-back block.
constexpr auto kPauses = 5ms + 100ms + 20ms + kPages * 150ms;
const auto kFloor = kPauses + kChipTime;

std::string ProjectPath() {
    static const std::string path = [] {
        tavox::sim::Project p = tavox::sim::DemoProjects().at(2).second;  // the ATmega2560 one
        p.params.encryption = tavox::sim::Encryption::None;
        p.params.deviceLimit = 0;
        p.params.name = "Bench 64K";
        p.flash.assign(kImage, 0);
        for (std::size_t i = 0; i < kImage; ++i)
            p.flash[i] = static_cast<std::uint8_t>(i * 13 + (i >> 9));
        p.eeprom.clear();
        const std::string out =
            (std::filesystem::temp_directory_path() / "Bench 64K.pack").string();
        const tavox::sim::Bytes file = tavox::sim::PackProject(p);
        std::ofstream(out, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
        return out;
    }();
    return path;
}

// 16 virtual programmers with the given link latency, searched.
void UseProgrammers(const char* latencyMs) {
    setenv("TAVOX_SIM_LATENCY_MS", latencyMs, 1);
    tavox::usb::SetBusForTesting(tavox::sim::CreateBus("16"));
    AbortAll();
}

// Wall time of each part of a cycle, in milliseconds.
struct Parts {
    double download = 0, open = 0, program = 0, readBack = 0;
    double Total() const { return download + open + program + readBack; }
};

class Stopwatch {
  public:
    double Lap() {
        const auto now = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - last_).count();
        last_ = now;
        return ms;
    }

  private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// One cycle on one channel; false with the step that failed.
bool FullCycle(int ch, Parts& parts, std::string& failed) {
    std::int32_t r = 0;
    char text[TAVOX_TEXT_MAX + 1];
    const std::string path = ProjectPath();
    CloseAfile(ch, &r, text);
    DeleteAfile(ch, "Bench64K.PACK", &r, text);
    Stopwatch watch;
    DownloadFile(ch, path.c_str(), &r, text);
    parts.download = watch.Lap();
    if (r != resOk)
        return failed = std::string("download: ") + text, false;
    OpenAfile(ch, "Bench64K.PACK", &r, text);
    if (r != resOk)
        return failed = std::string("open: ") + text, false;
    parts.open = watch.Lap();
    ProgDevice(ch, &r, text);
    if (r != resOk)
        return failed = std::string("program: ") + text, false;
    // Each poll waits at most 50 ms for the next status byte.
    do {
        GetProgStatus(ch, &r, text);
    } while (r != progDone && r != VerifyErr && r != NotEmptyErr);
    if (r != progDone)
        return failed = std::string("cycle: ") + text, false;
    parts.program = watch.Lap();
    std::uint8_t block[256];
    for (std::size_t at = 0; at < kImage; at += 256) {
        ReadBackChipF(ch, block, static_cast<std::int32_t>(at), &r, text);
        if (r != resOk)
            return failed = std::string("read back: ") + text, false;
    }
    parts.readBack = watch.Lap();
    return true;
}

// The parts of one cycle (of thread 0 when several run), and the whole against its floor.
void Report(benchmark::State& state, const Parts& parts) {
    const double floor = std::chrono::duration<double, std::milli>(kFloor).count();
    state.counters["floor_ms"] = floor;
    state.counters["cycle_ms"] = parts.Total();
    state.counters["ratio"] = parts.Total() / floor;
    state.counters["download_ms"] = parts.download;
    state.counters["open_ms"] = parts.open;
    state.counters["program_ms"] = parts.program;
    state.counters["readback_ms"] = parts.readBack;
}

void BM_FullCycle(benchmark::State& state) {
    UseProgrammers("0");
    Parts parts;
    for (auto _ : state) {
        std::string failed;
        if (!FullCycle(0, parts, failed))
            state.SkipWithError(failed.c_str());
    }
    Report(state, parts);
}
BENCHMARK(BM_FullCycle)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

std::once_flag parallelSetUp;

void BM_Parallel(benchmark::State& state) {
    if (state.thread_index() == 0)
        std::call_once(parallelSetUp, [] { UseProgrammers("1"); });
    Parts parts;
    for (auto _ : state) {
        std::string failed;
        if (!FullCycle(state.thread_index(), parts, failed))
            state.SkipWithError(failed.c_str());
    }
    if (state.thread_index() == 0)
        Report(state, parts);
}
BENCHMARK(BM_Parallel)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Threads(1)
    ->Threads(4)
    ->Threads(16);

// A programming cycle of each demo project at the default pace, polled every 100 ms as the
// station polls: how long an operator watches it.
void BM_DemoCycle(benchmark::State& state) {
    UseProgrammers("0");
    const char* names[] = {"Demo328P.PACK", "DemoX128.PACK", "DemoSecu.ENU"};
    const char* name = names[state.range(0)];
    state.SetLabel(name);
    std::int32_t r = 0;
    char text[TAVOX_TEXT_MAX + 1];
    double seconds = 0;
    for (auto _ : state) {
        CloseAfile(0, &r, text);
        OpenAfile(0, name, &r, text);
        const auto start = std::chrono::steady_clock::now();
        ProgDevice(0, &r, text);
        do {
            std::this_thread::sleep_for(100ms);
            GetProgStatus(0, &r, text);
        } while (r != progDone && r != VerifyErr && r != NotEmptyErr && r != limitExc);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (r != progDone)
            state.SkipWithError(text);
    }
    state.counters["cycle_s"] = seconds;
}
BENCHMARK(BM_DemoCycle)
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
