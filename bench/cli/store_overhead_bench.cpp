// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Times a gang run of `program --serial` on 16 virtual programmers (1 ms link latency) with the
// record store, against the same run whose numbers come from a counter in memory and whose
// records go nowhere, and prints the ratio (goal: at most 1.02). Runs in one process on the real
// clock; each figure is the median of several runs. Usage: store_overhead_bench [RUNS] [STORE]
// (default: a SQLite file in the benchmark's scratch folder).
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "record_store.h"
#include "scratch_folder.h"
#include "store_gang.h"

namespace {

// Takes a copy, so the caller's list keeps its order. Seven runs give index 3, the fourth
// smallest; an even count gives the upper of the two middle values, index 2 for four. The list
// must not be empty, which main ensures with at least one run.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const tavox::bench::ScratchFolder scratch("tavox-store-bench");
    const std::string location =
        argc > 2 ? std::string(argv[2]) : "sqlite:" + (scratch.Path() / "line.db").string();
    tavox::bench::StoreGang gang(scratch.Path());
    const auto records = tavox::store::OpenStore(location);
    records->OpenSeries({"bench", 1, 1, std::nullopt});
    tavox::bench::NoStore none;

    gang.Time(*records);  // warm-up: opens the project files once
    std::vector<double> plain;
    std::vector<double> stored;
    for (int i = 0; i < runs; ++i) {
        plain.push_back(gang.Time(none));
        stored.push_back(gang.Time(*records));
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
