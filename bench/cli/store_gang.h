// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The gang the store benchmarks time: `program --serial` on 16 virtual programmers (1 ms link
// latency) in this process, on the real clock, and the store that stands for none (numbers
// from a counter in memory, records dropped).
#pragma once

#include <fmt/format.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gang.h"
#include "production_record.h"
#include "progress_view.h"
#include "record_store.h"
#include "tavoxlink.h"

namespace tavox::bench {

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

class StoreGang {
  public:
    static constexpr int kProgrammers = 16;

    // Writes the bench of 16 programmers into `folder` and searches them.
    explicit StoreGang(const std::filesystem::path& folder) {
        std::string list;
        for (int i = 0; i < kProgrammers; ++i) {
            list += fmt::format(
                "{}{{\"timing\": {{\"erase_ms\": 10, \"flash_page_ms\": 5, \"verify_page_ms\": 2, "
                "\"eeprom_page_ms\": 2, \"userrow_ms\": 2, \"fuses_ms\": 2}}}}",
                i ? "," : "");
        }
        std::ofstream(folder / "bench.json")
            << R"({"latency_ms": 1, "programmers": [)" << list << "]}";
        setenv("TAVOX_SIM", (folder / "bench.json").c_str(), 1);
        AbortAll();
        for (int ch = 0; ch < kProgrammers; ++ch)
            devices_.push_back({ch, fmt::format("5A17{:04X}", ch + 1)});
        numbered_.kind = cli::StepKind::program;
        numbered_.file = "Demo328P.PACK";
        numbered_.serial =
            cli::SerialInjection{cli::SerialArea::EEprom, 0x10, cli::SerialFormat::u32le, 8};
    }

    // Seconds of one gang run whose numbers and records go to `used`.
    double Time(store::RecordStore& used) {
        cli::GangPlan plan;
        plan.steps = {numbered_};
        plan.serials = {&used, "bench", identity_.station};
        const auto start = std::chrono::steady_clock::now();
        const cli::GangResult result =
            cli::RunGang(devices_, plan, context_, executor_, [&](const cli::DeviceRecord& r) {
                used.Add(cli::ToProductionRecord(r, identity_, "bench"));
            });
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (result.passed != kProgrammers)
            fmt::print(stderr, "warning: {} of {} passed\n", result.passed, kProgrammers);
        return seconds;
    }

  private:
    std::vector<cli::Device> devices_;
    cli::Step numbered_;
    cli::RunIdentity identity_ = cli::CurrentIdentity("bench");
    cli::SystemPacer pacer_;
    cli::SilentProgress progress_;
    cli::StepContext context_{
        pacer_, progress_, {std::chrono::milliseconds(50), std::chrono::seconds(60)}, nullptr};
    cli::ThreadExecutor executor_;
};

}  // namespace tavox::bench
