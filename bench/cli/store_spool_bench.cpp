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
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "line_store.h"
#include "record_store.h"
#include "scratch_folder.h"
#include "store_gang.h"

namespace {

namespace store = tavox::store;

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
    const std::string location =
        argc > 2 ? std::string(argv[2]) : "sqlite:" + (scratch.Path() / "line.db").string();
    tavox::bench::StoreGang gang(scratch.Path());

    const std::unique_ptr<store::RecordStore> direct = store::OpenStore(location);
    direct->OpenSeries({"bench", 1, 1, std::nullopt});
    const std::unique_ptr<store::LineStore> line = store::OpenLineStore(location);
    line->OpenSeries({"bench", 1, 1, std::nullopt});

    tavox::bench::NoStore none;
    gang.Time(*direct);  // warm-up: opens the project files once
    gang.Time(*line);
    Figures plain;
    Figures stored;
    Figures spooled;
    for (int i = 0; i < runs; ++i) {
        plain.seconds.push_back(gang.Time(none));
        stored.seconds.push_back(gang.Time(*direct));
        spooled.seconds.push_back(gang.Time(*line));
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
