// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Times a gang run of `program --serial` on 16 virtual programmers (1 ms link latency) with the
// record store, against the same run whose numbers come from a counter in memory and whose
// records go nowhere, and prints the ratio (goal: at most 1.02). Runs in one process on the real
// clock; each figure is the median of several runs. Usage: store_overhead_bench [RUNS] [STORE]
// (default: a SQLite file in the benchmark's scratch folder).
#include <fmt/format.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gang.h"
#include "production_record.h"
#include "progress_view.h"
#include "record_store.h"
#include "scratch_folder.h"
#include "tavoxlink.h"

namespace {

namespace fs = std::filesystem;
using namespace tavox::cli;
using Clock = std::chrono::steady_clock;

// Serial numbers from a counter, records dropped: the run without a store.
class NoStore final : public tavox::store::RecordStore {
  public:
    const std::string& Location() const override { return location_; }
    tavox::store::Series OpenSeries(const tavox::store::SeriesDefinition&) override { return {}; }
    std::optional<tavox::store::Series> FindSeries(std::string_view) override { return {}; }
    std::vector<tavox::store::Series> ListSeries() override { return {}; }
    std::vector<std::uint64_t> Issue(std::string_view,
                                     const std::vector<tavox::store::Recipient>& r) override {
        std::vector<std::uint64_t> numbers;
        for (std::size_t i = 0; i < r.size(); ++i)
            numbers.push_back(next_++);
        return numbers;
    }
    void Settle(std::string_view, const std::vector<tavox::store::Settlement>&) override {}
    void Import(const tavox::store::SeriesDefinition&, std::uint64_t,
                const std::vector<std::uint64_t>&) override {}
    void Add(const tavox::store::ProductionRecord&) override {}
    void AddDoneToGone(const tavox::store::ProductionRecord&, std::int64_t) override {}
    std::vector<tavox::store::ProductionRecord> Records(
        const tavox::store::ReportFilter&) override {
        return {};
    }
    tavox::store::Report MakeReport(const tavox::store::ReportFilter&) override { return {}; }

  private:
    std::string location_ = "none";
    std::uint64_t next_ = 1;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const tavox::bench::ScratchFolder scratch("tavox-store-bench");
    const fs::path& dir = scratch.Path();
    const std::string location =
        argc > 2 ? std::string(argv[2]) : "sqlite:" + (dir / "line.db").string();
    std::string list;
    for (int i = 0; i < 16; ++i) {
        list += fmt::format(
            "{}{{\"timing\": {{\"erase_ms\": 10, \"flash_page_ms\": 5, \"verify_page_ms\": 2, "
            "\"eeprom_page_ms\": 2, \"userrow_ms\": 2, \"fuses_ms\": 2}}}}",
            i ? "," : "");
    }
    std::ofstream(dir / "bench.json") << R"({"latency_ms": 1, "programmers": [)" << list << "]}";
    setenv("TAVOX_SIM", (dir / "bench.json").c_str(), 1);
    AbortAll();

    std::vector<Device> devices;
    for (int ch = 0; ch < 16; ++ch)
        devices.push_back({ch, fmt::format("5A17{:04X}", ch + 1)});
    Step numbered;
    numbered.kind = StepKind::program;
    numbered.file = "Demo328P.PACK";
    numbered.serial = SerialInjection{SerialArea::EEprom, 0x10, SerialFormat::u32le, 8};

    const auto records = tavox::store::OpenStore(location);
    records->OpenSeries({"bench", 1, 1, std::nullopt});
    const RunIdentity identity = CurrentIdentity("bench");
    SystemPacer pacer;
    SilentProgress progress;
    StepContext context{
        pacer, progress, {std::chrono::milliseconds(50), std::chrono::seconds(60)}, nullptr};
    ThreadExecutor executor;

    NoStore none;
    const auto time = [&](bool withStore) {
        tavox::store::RecordStore& used = withStore ? *records : none;
        GangPlan plan;
        plan.steps = {numbered};
        plan.serials = {&used, "bench", identity.station};
        const auto start = Clock::now();
        const GangResult result = RunGang(
            devices, plan, context, executor,
            [&](const DeviceRecord& r) { used.Add(ToProductionRecord(r, identity, "bench")); });
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (result.passed != 16)
            fmt::print(stderr, "warning: {} of 16 passed\n", result.passed);
        return seconds;
    };
    time(true);  // warm-up: opens the project files once
    std::vector<double> plain;
    std::vector<double> stored;
    for (int i = 0; i < runs; ++i) {
        plain.push_back(time(false));
        stored.push_back(time(true));
    }
    const double a = Median(plain);
    const double b = Median(stored);
    fmt::print("gang of 16, {} runs each, store {}\n", runs, records->Location());
    fmt::print(
        "numbers from memory, no records: {:.3f} s   numbers and records in the store: {:.3f} s   "
        "ratio {:.3f}\n",
        a, b, b / a);
    return 0;
}
