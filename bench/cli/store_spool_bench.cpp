// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What a line's store costs a gang run of `program --serial` on 16 virtual programmers (1 ms
// link latency): the run whose numbers come from a counter in memory and whose records go
// nowhere, against the store itself, and against the store as `tavox` and the station use it
// (bounded waits, the spool ready beside it, a store that answers). Runs of the three take turns,
// so a drift of the machine falls on all alike; each figure is the median of RUNS runs, with
// the fastest and slowest. Goal: both ratios at most 1.02.
// Usage: store_spool_bench [RUNS] [STORE] (default: a SQLite file in the scratch folder;
// pg_virtualenv store_spool_bench 15 postgresql:// for PostgreSQL).
#include <fmt/format.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gang.h"
#include "line_store.h"
#include "production_record.h"
#include "progress_view.h"
#include "record_store.h"
#include "scratch_folder.h"
#include "tavoxlink.h"

namespace {

namespace fs = std::filesystem;
namespace store = tavox::store;
using namespace tavox::cli;
using Clock = std::chrono::steady_clock;

// Serial numbers from a counter, records dropped: the run without a store.
class NoStore final : public store::RecordStore {
  public:
    const std::string& Location() const override { return location_; }
    store::Series OpenSeries(const store::SeriesDefinition&) override { return {}; }
    std::optional<store::Series> FindSeries(std::string_view) override { return {}; }
    std::vector<store::Series> ListSeries() override { return {}; }
    std::vector<std::uint64_t> Issue(std::string_view,
                                     const std::vector<store::Recipient>& r) override {
        std::vector<std::uint64_t> numbers;
        for (std::size_t i = 0; i < r.size(); ++i)
            numbers.push_back(next_++);
        return numbers;
    }
    void Settle(std::string_view, const std::vector<store::Settlement>&) override {}
    void Import(const store::SeriesDefinition&, std::uint64_t,
                const std::vector<std::uint64_t>&) override {}
    void Add(const store::ProductionRecord&) override {}
    void AddDoneToGone(const store::ProductionRecord&, std::int64_t) override {}
    std::vector<store::ProductionRecord> Records(const store::ReportFilter&) override { return {}; }
    store::Report MakeReport(const store::ReportFilter&) override { return {}; }

  private:
    std::string location_ = "none";
    std::uint64_t next_ = 1;
};

struct Figures {
    std::vector<double> seconds;
    double Median() const {
        std::vector<double> v = seconds;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    std::string Spread() const {
        const auto [low, high] = std::minmax_element(seconds.begin(), seconds.end());
        return fmt::format("{:.3f}-{:.3f}", *low, *high);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const tavox::bench::ScratchFolder scratch("tavox-spool-bench");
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

    const std::unique_ptr<store::RecordStore> direct = store::OpenStore(location);
    direct->OpenSeries({"bench", 1, 1, std::nullopt});
    const std::unique_ptr<store::LineStore> line = store::OpenLineStore(location);
    line->OpenSeries({"bench", 1, 1, std::nullopt});
    const RunIdentity identity = CurrentIdentity("bench");
    SystemPacer pacer;
    SilentProgress progress;
    StepContext context{
        pacer, progress, {std::chrono::milliseconds(50), std::chrono::seconds(60)}, nullptr};
    ThreadExecutor executor;

    NoStore none;
    const auto time = [&](store::RecordStore& used) {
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
    time(*direct);  // warm-up: opens the project files once
    time(*line);
    Figures plain;
    Figures stored;
    Figures spooled;
    for (int i = 0; i < runs; ++i) {
        plain.seconds.push_back(time(none));
        stored.seconds.push_back(time(*direct));
        spooled.seconds.push_back(time(*line));
    }
    if (const store::StoreState state = line->State(); state.waiting > 0)
        fmt::print(stderr, "warning: {} entries went to the spool: {}\n", state.waiting,
                   state.problem);
    const std::time_t today = std::time(nullptr);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", std::gmtime(&today));
    fmt::print("gang of 16, {} runs each, store {}, {} cores, {}\n", runs, direct->Location(),
               ::sysconf(_SC_NPROCESSORS_ONLN), date);
    fmt::print("no store:                 median {:.3f} s  ({} s)\n", plain.Median(),
               plain.Spread());
    fmt::print("the store:                median {:.3f} s  ({} s)  ratio {:.3f}\n", stored.Median(),
               stored.Spread(), stored.Median() / plain.Median());
    fmt::print("with the spool, store up: median {:.3f} s  ({} s)  ratio {:.3f}\n",
               spooled.Median(), spooled.Spread(), spooled.Median() / plain.Median());
    return 0;
}
