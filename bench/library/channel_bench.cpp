// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One channel on the real clock against a scripted programmer that answers at once: how many
// packets per second pass the reader thread and queue, the round trip of one command byte and
// its answer, and what an idle open channel costs in CPU.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>

#include "channels/usb_reader.h"
#include "scripted_device.h"

namespace {

using tavox::Millis;
using tavox::TUSBreader;
using tavox::test::Bytes;
using tavox::test::Packet;
using tavox::test::ScriptedBus;

struct OpenChannel {
    std::shared_ptr<ScriptedBus> bus = std::make_shared<ScriptedBus>();
    tavox::test::ScriptedProgrammer& programmer = bus->Add();
    TUSBreader reader{bus};
    OpenChannel() { reader.OpenDevice(0); }
};

void BM_InboundPackets(benchmark::State& state) {
    OpenChannel channel;
    const auto burst = static_cast<std::size_t>(state.range(0));
    const Bytes packet = Packet(Bytes(64, 0x5A));
    std::uint8_t buffer[64];
    for (auto _ : state) {
        for (std::size_t i = 0; i < burst; ++i)
            channel.programmer.Send(packet);
        for (std::size_t i = 0; i < burst; ++i) {
            std::uint16_t n = sizeof buffer;
            if (!channel.reader.ReceiveFrame(buffer, n))
                state.SkipWithError("packet lost");
        }
    }
    state.counters["packets/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * burst), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InboundPackets)->Arg(256)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RoundTrip(benchmark::State& state) {
    OpenChannel channel;
    channel.programmer.SetResponder(
        [](const Bytes&) { return tavox::test::Answer({Packet({tavox::ACK})}); });
    for (auto _ : state) {
        channel.reader.SendByte(0x55);
        std::uint8_t b = 0;
        if (!channel.reader.ReceiveAck(b) || b != tavox::ACK)
            state.SkipWithError("no answer");
    }
    channel.programmer.ClearLog();
}
BENCHMARK(BM_RoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU the process spends while one channel sits open with nothing to read, per second idle.
void BM_IdleChannelCpu(benchmark::State& state) {
    OpenChannel channel;
    const auto idle = std::chrono::milliseconds(500);
    double cpu = 0;
    for (auto _ : state) {
        const double before = ProcessCpuSeconds();
        std::this_thread::sleep_for(idle);
        cpu += ProcessCpuSeconds() - before;
    }
    state.counters["cpu_ms_per_s"] = cpu * 1000.0 / (static_cast<double>(state.iterations()) * 0.5);
}
BENCHMARK(BM_IdleChannelCpu)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same for a channel whose device is closed: the reader rests between checks.
void BM_ClosedChannelCpu(benchmark::State& state) {
    auto bus = std::make_shared<ScriptedBus>();
    TUSBreader reader(bus);
    double cpu = 0;
    for (auto _ : state) {
        const double before = ProcessCpuSeconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        cpu += ProcessCpuSeconds() - before;
    }
    state.counters["cpu_ms_per_s"] = cpu * 1000.0 / (static_cast<double>(state.iterations()) * 0.5);
}
BENCHMARK(BM_ClosedChannelCpu)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
