// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Wall time of the cycle, block and target operations against a programmer that answers at once,
// on the real clock, next to the pauses the protocol itself prescribes (the floor).
//
// Counters: floor_ms (sum of the prescribed pauses), measured_ms (mean wall time of one call) and,
// where the floor is not zero, ratio = measured / floor.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "api/channel_registry.h"
#include "api/tavoxlink.h"
#include "scripted_device.h"
#include "usb/device.h"

namespace {

using tavox::test::Answer;
using tavox::test::Bytes;
using tavox::test::Packet;
using tavox::test::Reaction;
using tavox::test::ScriptedBus;
using tavox::test::ScriptedProgrammer;

// Both constants are payload bytes the scripted programmer sends back; the plans below use them as
// one-byte packets.
constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kCr = 0x0D;

// One programmer, found once by a real search.
class Bench {
  public:
    // Built on first use, so the bus is installed and searched before the first plan is set. The
    // benchmarks then share this one programmer and its channel, so whatever state one run leaves
    // there is what the next one finds.
    static Bench& Get() {
        static Bench bench;
        return bench;
    }
    ScriptedProgrammer& Device() { return bus_->At(0); }

    // The answers of one call: after the n-th packet written (counted from 1), these payloads.
    void Plan(std::map<std::size_t, std::vector<Bytes>> answers) {
        // The map is shared with the responder, which outlives this call. The payloads of one
        // entry become a single reaction of several packets: {2, {{kAck}, {0}}} sends two packets
        // once the second one has been written.
        auto plan = std::make_shared<std::map<std::size_t, Reaction>>();
        for (auto& [at, payloads] : answers) {
            std::vector<Bytes> packets;
            for (const Bytes& p : payloads)
                packets.push_back(Packet(p));
            (*plan)[at] = Answer(packets);
        }
        // Each plan gets a counter of its own, held by both the responder and written_, which is
        // how Rewind reaches it. written_ is empty until the first Plan, so Plan has to come
        // before Measure.
        written_ = std::make_shared<std::atomic<std::size_t>>(0);
        Device().SetResponder([plan, written = written_](const Bytes&) {
            // The count goes up before the lookup, so the first packet written looks for key 1. A
            // packet without an entry gets an empty reaction.
            const auto found = plan->find(++*written);
            return found == plan->end() ? Reaction{} : found->second;
        });
    }
    // Starts the plan again for the next call.
    void Rewind() { written_->store(0); }

  private:
    Bench() {
        // The programmer and its identity record must be on the bus before the bus is installed
        // and AbortAll runs, or the search would have no device to find.
        Device0();
        tavox::usb::SetBusForTesting(bus_);
        AbortAll();
    }
    void Device0() {
        ScriptedProgrammer& p = bus_->Add();
        p.Reply(tavox::test::IdentRecord("Tavox Prog", 0x00C0FFEE));
    }

    std::shared_ptr<ScriptedBus> bus_ = std::make_shared<ScriptedBus>();
    std::shared_ptr<std::atomic<std::size_t>> written_;
};

// Low byte first: 500 is 0x01F4 and becomes F4 01.
Bytes Word(std::uint16_t w) {
    return {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8)};
}
// Adds up the bytes and keeps the low 16 bits. For Block(256) the sum is 32640, or 0x7F80, which
// Word turns into 80 7F.
std::uint16_t Sum(const Bytes& data) {
    unsigned sum = 0;
    for (const std::uint8_t b : data)
        sum += b;
    return static_cast<std::uint16_t>(sum);
}
// A repeatable pattern: 7, 20, 33 and so on, wrapping at 256, so index 20 gives 267 - 256 = 11. As
// 13 is odd, 256 bytes hold each value exactly once, and a repeated or dropped byte changes the
// sequence.
Bytes Block(std::size_t n) {
    Bytes data(n);
    for (std::size_t i = 0; i < n; ++i)
        data[i] = static_cast<std::uint8_t>(i * 13 + 7);
    return data;
}

// Runs `call` once per iteration and reports its mean wall time against `floorMs`.
void Measure(benchmark::State& state, double floorMs, std::int32_t expected,
             const std::function<std::int32_t()>& call, const std::function<void()>& before = {}) {
    Bench& bench = Bench::Get();
    double totalMs = 0;
    for (auto _ : state) {
        // Packet numbers in a plan count from the start of one call. Without this the second call
        // would go on counting past the planned keys and get no answers.
        bench.Rewind();
        // Preparation stays out of measured_ms, which covers the call alone. The library's own
        // time column spans the whole loop body and so includes it.
        if (before)
            before();
        const auto start = std::chrono::steady_clock::now();
        const std::int32_t result = call();
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (result != expected) {
            // SkipWithError marks the run as failed but does not leave the loop body, hence the
            // break.
            state.SkipWithError("unexpected result");
            break;
        }
    }
    const double measured =
        state.iterations() > 0 ? totalMs / static_cast<double>(state.iterations()) : 0;
    state.counters["floor_ms"] = floorMs;
    state.counters["measured_ms"] = measured;
    if (floorMs > 0)
        state.counters["ratio"] = measured / floorMs;
}

// Shared by all calls below, which run one after another; its contents are not looked at. Being
// static, it can be used in the lambdas without a capture.
char text[TAVOX_TEXT_MAX];

// ---------------------------------------------------------------- cycles

void BM_CycleStart(benchmark::State& state) {
    Bench::Get().Plan({{2, {{kAck}}}});
    Measure(state, 0, resOk, [] {
        std::int32_t r = 0;
        ProgDevice(0, &r, text);
        return r;
    });
}

void BM_StatusPollQueued(benchmark::State& state) {
    Bench& bench = Bench::Get();
    // No answers are planned, because the packet to be polled is sent directly before each call.
    bench.Plan({});
    std::uint8_t phase = 'F';
    Measure(
        state, 0, prgFlash,
        [] {
            std::int32_t r = 0;
            GetProgStatus(0, &r, text);
            return r;
        },
        [&] {
            // A phase byte the programmer has already sent; alternate so each one is news.
            phase = phase == 'F' ? 'f' : 'F';
            bench.Device().Send(Packet({phase}));
            const auto list = tavox::CurrentChannels();
            // Waits until the packet is in the channel's queue, so that the timed poll finds it
            // there and does not measure its delivery.
            while (list->LeaseAt(0)->PendingPackets() == 0) {
            }
            list->LeaseAt(0)->CycleKind = 1;
        });
}

void BM_StatusPollEmpty(benchmark::State& state) {
    Bench::Get().Plan({});
    // The channel is shared, and an earlier benchmark may have left another status code in it;
    // this run expects resOk.
    tavox::CurrentChannels()->LeaseAt(0)->StatusCode = resOk;
    // Nothing sent: the poll's own 50 ms wait is the floor.
    Measure(state, 50, resOk, [] {
        std::int32_t r = 0;
        GetProgStatus(0, &r, text);
        return r;
    });
}

void BM_Erase(benchmark::State& state) {
    // All three answers follow the second packet at once, so no delay of the programmer's enters
    // the time.
    Bench::Get().Plan({{2, {{kAck}, {kAck}, {0}}}});
    Measure(state, 0, resOk, [] {
        std::int32_t r = 0;
        EraseDevice(0, &r, text);
        return r;
    });
}

void BM_BlankCheck(benchmark::State& state) {
    Bench::Get().Plan({{2, {{kAck}, {0}}}});
    Measure(state, 0, resOk, [] {
        std::int32_t r = 0;
        CheckDevice(0, &r, text);
        return r;
    });
}

// ---------------------------------------------------------------- blocks

void BM_DownProgBlockF(benchmark::State& state) {
    // Static, so that the block is built once, outside the timing, and the captureless lambda can
    // use it.
    static const Bytes data = Block(256);
    // The last answer waits for packet 5 + 257 = 262; 257 is one more than the 256 data bytes.
    // Changing the block size means changing this key too.
    Bench::Get().Plan(
        {{2, {{kAck}}}, {3, {{kAck}, {kAck}}}, {5, {{kCr}}}, {5 + 257, {{kCr}, {0}}}});
    Measure(state, 200, resOk, [] {
        std::int32_t r = 0;
        DownProgBlockF(0, data.data(), 0, &r, text);
        return r;
    });
}

void BM_ReadBackChipF(benchmark::State& state) {
    static const Bytes block = Block(256);
    static Bytes into(256);
    // The block travels as one payload, followed by its sum as a second one, low byte first.
    Bench::Get().Plan({{2, {{kAck}}}, {3, {{kAck}, {0}}}, {5, {block, Word(Sum(block))}}});
    Measure(state, 150, resOk, [] {
        std::int32_t r = 0;
        ReadBackChipF(0, into.data(), 0, &r, text);
        return r;
    });
}

void BM_ReadBackChipE(benchmark::State& state) {
    static const Bytes block = Block(256);
    static Bytes into(256);
    // Unlike the F variant, the block is due after the sixth packet, not the fifth.
    Bench::Get().Plan({{2, {{kAck}}}, {3, {{kAck}, {0}}}, {6, {block, Word(Sum(block))}}});
    Measure(state, 170, resOk, [] {
        std::int32_t r = 0;
        ReadBackChipE(0, into.data(), 0, 256, &r, text);
        return r;
    });
}

void BM_DownFileBlockF(benchmark::State& state) {
    static const Bytes data = Block(256);
    Bench::Get().Plan({{2, {{kAck}}}, {3, {{kAck}}}, {5, {{kCr}}}, {5 + 257, {{kCr}}}});
    Measure(state, 430, resOk, [] {
        std::int32_t r = 0;
        DownFileBlockF(0, data.data(), 0, 256, &r, text);
        return r;
    });
}

void BM_UpFileBlockF(benchmark::State& state) {
    static const Bytes block = Block(256);
    static Bytes into(256);
    // Here each data byte is a packet of its own: one kCr, 256 single bytes and the sum make 258
    // packets, all in reaction to the sixth packet written.
    std::vector<Bytes> answers = {{kCr}};
    for (const std::uint8_t b : block)
        answers.push_back({b});
    answers.push_back(Word(Sum(block)));
    Bench::Get().Plan({{2, {{kAck}}}, {3, {{kAck}}}, {6, answers}});
    Measure(state, 330, resOk, [] {
        std::int32_t r = 0;
        UpFileBlockF(0, into.data(), 0, 256, &r, text);
        return r;
    });
}

void BM_DownOverBlockF(benchmark::State& state) {
    static const Bytes data = Block(32);
    // Same counting as for the larger blocks: 32 data bytes and one more packet put the last
    // answer at 6 + 33 = 39.
    Bench::Get().Plan({{2, {{kAck}}}, {4, {{kAck}}}, {6, {{kAck}}}, {6 + 33, {{kAck}}}});
    Measure(state, 0, resOk, [] {
        std::int32_t r = 0;
        DownOverBlockF(0, data.data(), 0, 32, &r, text);
        return r;
    });
}

// ---------------------------------------------------------------- target

void BM_GetFuses(benchmark::State& state) {
    Bench::Get().Plan({{3, {{kCr}, {kAck}, {0xE2}}}});
    Measure(state, 5, resOk, [] {
        std::int32_t r = 0;
        // Only the result code is compared with the expected one; the value read is not checked.
        std::int32_t value = 0;
        GetFuses(0, 'L', &value, &r, text);
        return r;
    });
}

void BM_GetTargVolt(benchmark::State& state) {
    Bench::Get().Plan({{1, {Word(500)}}});
    Measure(state, 0, resOk, [] {
        std::int32_t r = 0;
        std::int32_t volts = 0;
        GetTargVolt(0, &volts, &r, text);
        return r;
    });
}

void BM_ReleaseTarget(benchmark::State& state) {
    Bench::Get().Plan({{1, {{kAck}}}});
    Measure(state, 0, resOk, [] {
        std::int32_t r = 0;
        ReleaseTarget(0, &r, text);
        return r;
    });
}

// Real time is reported throughout, since CPU time would leave out the pauses and waits that make
// up much of these calls.
BENCHMARK(BM_CycleStart)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatusPollQueued)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatusPollEmpty)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_Erase)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlankCheck)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DownProgBlockF)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ReadBackChipF)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ReadBackChipE)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);
// The count is fixed where the floor is not zero, which bounds the run: 10 calls of at least 430
// ms already take 4.3 s.
BENCHMARK(BM_DownFileBlockF)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_UpFileBlockF)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DownOverBlockF)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetFuses)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_GetTargVolt)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReleaseTarget)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
