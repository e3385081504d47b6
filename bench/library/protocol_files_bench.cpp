// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The identification, card-file, download and parameter operations on the real clock, through
// the exported functions, against a scripted programmer that answers at once. Each operation's
// floor is the sum of the pauses its protocol prescribes; "ratio" is the wall time over it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/tavoxlink.h"
#include "channels/usb_reader.h"
#include "scripted_device.h"
#include "usb/device.h"

namespace {

using tavox::ACK;
using tavox::test::Answer;
using tavox::test::Bytes;
using tavox::test::Packet;
using tavox::test::Reaction;
using tavox::test::ScriptedBus;
using tavox::test::ScriptedProgrammer;

// With the n-th packet written (from 1), these answers, at once.
using Plan = std::map<std::size_t, std::vector<Bytes>>;

// One programmer on channel 0, searched once for the whole run.
class Bench {
  public:
    // The function-local static is built on the first call, so the bus is swapped and the channel
    // searched once, before any timed call in Measure. BM_PausesAlone never comes here and needs
    // no programmer.
    static Bench& Get() {
        static Bench bench;
        return bench;
    }
    ScriptedProgrammer& Device() { return programmer_; }

    // Installs a fresh responder whose packet count starts at zero, so the numbers in a plan are
    // relative to one exported call. It has to run before every call: a second call under the same
    // responder would go on counting and miss its entries.
    void Arm(const Plan& plan) {
        programmer_.ClearLog();
        auto reactions = std::make_shared<std::map<std::size_t, Reaction>>();
        for (const auto& [write, answers] : plan) {
            std::vector<Bytes> packets;
            for (const Bytes& a : answers)
                packets.push_back(Packet(a));
            (*reactions)[write] = Answer(packets);
        }
        // The count sits behind a shared pointer because the lambda's own captures are const, and
        // because copies of the responder then share one count. It is incremented before the
        // lookup, so the first packet is 1, and a packet without an entry gets an empty reaction.
        auto written = std::make_shared<std::size_t>(0);
        programmer_.SetResponder([reactions, written](const Bytes&) {
            const auto found = reactions->find(++*written);
            return found == reactions->end() ? Reaction{} : found->second;
        });
    }

  private:
    // The members initialise in declaration order, so bus_ must stay declared above programmer_,
    // which refers to the device that Add returns. The identification is queued and the bus
    // installed before AbortAll, so both are in place when it runs.
    Bench() : bus_(std::make_shared<ScriptedBus>()), programmer_(bus_->Add()) {
        // The identification starts with a length-prefixed product name: byte 0 holds 10 and bytes
        // 1 to 10 hold the text. Apart from byte 27, the rest of the 41 bytes stay zero.
        Bytes ident(41, 0);
        const std::string product = "Tavox Prog";
        ident[0] = static_cast<std::uint8_t>(product.size());
        std::copy(product.begin(), product.end(), ident.begin() + 1);
        ident[27] = 0x42;
        programmer_.Reply(ident);
        tavox::usb::SetBusForTesting(bus_);
        AbortAll();
    }

    std::shared_ptr<ScriptedBus> bus_;
    ScriptedProgrammer& programmer_;
};

// Makes one packet per byte: Each({ACK, ACK}) is two packets of one byte, not one packet of two.
std::vector<Bytes> Each(std::initializer_list<std::uint8_t> bytes) {
    std::vector<Bytes> answers;
    for (const std::uint8_t b : bytes)
        answers.push_back({b});
    return answers;
}

// Builds a length-prefixed string, so "A.PACK" becomes 7 bytes, a 6 and then the characters. The
// length has to fit in one byte, so names must stay within 255 characters.
Bytes Name(const std::string& s) {
    Bytes packet(s.size() + 1);
    packet[0] = static_cast<std::uint8_t>(s.size());
    std::copy(s.begin(), s.end(), packet.begin() + 1);
    return packet;
}

// Runs `call` once per iteration with the programmer armed by `plan`, timing only the call.
void Measure(benchmark::State& state, double floorMs, const Plan& plan,
             const std::function<void(std::int32_t*, char*)>& call, std::int32_t expected) {
    Bench& bench = Bench::Get();
    double totalMs = 0;
    std::vector<char> text(TAVOX_TEXT_MAX);
    for (auto _ : state) {
        // Arming comes before the start time is taken, so building the answers is not counted.
        bench.Arm(plan);
        // No caller expects -1, so a call that leaves the result unwritten is reported as an
        // error.
        std::int32_t result = -1;
        const auto start = std::chrono::steady_clock::now();
        call(&result, text.data());
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        // The benchmark library takes manual times in seconds, while the totals here are in
        // milliseconds.
        state.SetIterationTime(took.count() / 1000.0);
        totalMs += took.count();
        if (result != expected)
            state.SkipWithError(text.data());
    }
    const double measuredMs = totalMs / static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floorMs;
    state.counters["measured_ms"] = measuredMs;
    state.counters["over_ms"] = measuredMs - floorMs;
    // Operations without a prescribed pause pass a floor of 0 and get no ratio, which would divide
    // by zero.
    if (floorMs > 0)
        state.counters["ratio"] = measuredMs / floorMs;
}

// ------------------------------------------------------------------ the platform's own share

// The pauses alone, as the clock seam sleeps them: how far this machine's sleeps overshoot,
// against which the operations' ratios are to be read.
void BM_PausesAlone(benchmark::State& state) {
    const tavox::Millis pause{state.range(0)};
    const auto count = static_cast<int>(state.range(1));
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The pauses are slept one by one, so the overshoot of each adds up: 15 pauses of 100 ms
        // have a floor of 1500 ms but fifteen chances to wake late.
        for (int i = 0; i < count; ++i)
            tavox::TUSBreader::Pause(pause);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count() / 1000.0);
        totalMs += took.count();
    }
    const double floorMs = static_cast<double>(pause.count() * count);
    state.counters["floor_ms"] = floorMs;
    state.counters["measured_ms"] = totalMs / static_cast<double>(state.iterations());
    state.counters["ratio"] = totalMs / static_cast<double>(state.iterations()) / floorMs;
}
BENCHMARK(BM_PausesAlone)
    ->Args({5, 1})
    ->Args({20, 1})
    ->Args({50, 3})
    ->Args({100, 1})
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// One iteration sleeps at least 1.5 s, hence 5 iterations here rather than 30.
BENCHMARK(BM_PausesAlone)
    ->Args({100, 15})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------------ identification

void BM_InitChannel(benchmark::State& state) {
    Measure(
        state, 0, {}, [](auto r, auto t) { InitChannel(0, r, t); }, 4);
}
BENCHMARK(BM_InitChannel)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CheckProgrammer(benchmark::State& state) {
    Measure(
        state, 5, {{1, Each({0})}}, [](auto r, auto t) { CheckProgrammer(0, r, t); }, 39);
}
BENCHMARK(BM_CheckProgrammer)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------------ card files

void BM_GetFileNames(benchmark::State& state) {
    // The fourth packet releases 30 packets at once, each of the 15 names followed by its own ACK.
    // The floor is 500 + 10 + 50 + 1500 = 2060 ms, with 100 ms for each name, so the name count
    // and the floor must change together.
    std::vector<Bytes> names;
    for (int i = 0; i < 15; ++i) {
        names.push_back(Name("PROJECT" + std::to_string(i) + ".PACK"));
        names.push_back({ACK});
    }
    Measure(
        state, 500 + 10 + 50 + 15 * 100, {{1, Each({4})}, {4, names}},
        [](auto r, auto t) { GetFileNames(0, r, t); }, 1);
}
BENCHMARK(BM_GetFileNames)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CheckAfile(benchmark::State& state) {
    Measure(
        state, 150, {{3, Each({ACK, ACK})}}, [](auto r, auto t) { CheckAfile(0, "A.PACK", r, t); },
        1);
}
BENCHMARK(BM_CheckAfile)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenAfile(benchmark::State& state) {
    Measure(
        state, 20, {{4, Each({ACK, ACK, ACK, 0})}},
        [](auto r, auto t) { OpenAfile(0, "A.PACK", r, t); }, 1);
}
BENCHMARK(BM_OpenAfile)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GetFileState(benchmark::State& state) {
    Measure(
        state, 0, {{2, Each({ACK})}, {4, {{ACK}, {0}, Name("A.PACK")}}},
        [](auto r, auto t) { GetFileState(0, r, t); }, 1);
}
BENCHMARK(BM_GetFileState)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CloseAfile(benchmark::State& state) {
    Measure(
        state, 0, {{2, Each({ACK})}}, [](auto r, auto t) { CloseAfile(0, r, t); }, 1);
}
BENCHMARK(BM_CloseAfile)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_DeleteAfile(benchmark::State& state) {
    Measure(
        state, 0, {{3, Each({ACK})}}, [](auto r, auto t) { DeleteAfile(0, "A.PACK", r, t); }, 1);
}
BENCHMARK(BM_DeleteAfile)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ------------------------------------------------------------------ download

// A file of `size` bytes in a fresh temporary folder, removed at the end of the benchmark.
class TempFile {
  public:
    explicit TempFile(std::size_t size) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tavox-bench-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern holds the real folder name
        // afterwards.
        if (::mkdtemp(pattern.data()) != nullptr)
            dir_ = pattern;
        path_ = (dir_ / "Bench Board.pack").string();
        std::ofstream out(path_, std::ios::binary);
        const std::string bytes(size, '\x5A');
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~TempFile() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    const std::string& path() const { return path_; }

  private:
    std::filesystem::path dir_;
    std::string path_;
};

void BM_DownloadFile(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const TempFile file(size);
    Plan plan{{1, Each({0})}, {4, Each({ACK})}, {7, Each({ACK, ACK})}};
    // Rounds up to blocks of 128 bytes, so 1024 bytes make 8 blocks and 1025 would make 9. An
    // empty file still counts as one block.
    const std::size_t blocks = size == 0 ? 1 : (size + 127) / 128;
    std::size_t write = 7;
    for (std::size_t i = 0; i < blocks; ++i) {
        // Only the last packet of each block is answered. For 1024 bytes those are packets 10, 13
        // and so on up to 31, and the final one gets two ACKs; an empty file would get its two at
        // packet 9.
        write += size == 0 ? 2 : 3;
        plan[write] = i + 1 < blocks ? Each({ACK}) : Each({ACK, ACK});
    }
    // The floor is 105 ms whatever the size, so the growth of over_ms from one size to the next is
    // the cost of the blocks.
    Measure(
        state, 5 + 100, plan, [&](auto r, auto t) { DownloadFile(0, file.path().c_str(), r, t); },
        1);
    state.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(BM_DownloadFile)
    ->Arg(1024)
    ->Arg(16 * 1024)
    ->Arg(64 * 1024)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------------ parameters

void BM_GetProjParams(benchmark::State& state) {
    Bytes record(191, 0);
    record[2] = 6;
    std::copy_n("Board1", 6, record.begin() + 3);
    // The 191 sent after the three ACKs is the size of the record that follows as a single packet,
    // so it must match the size of record.
    std::vector<Bytes> answers = Each({ACK, ACK, ACK, 191});
    answers.push_back(record);
    Measure(
        state, 10 + 20, {{1, {{0}, {0, 0}}}, {4, answers}},
        [](auto r, auto t) { GetProjParams(0, "BOARD1.PACK", r, t); }, 1);
}
BENCHMARK(BM_GetProjParams)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
