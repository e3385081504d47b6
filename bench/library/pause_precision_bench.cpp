// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The library's pauses on the real clock: how much longer than prescribed each one lasts (goal:
// never shorter, at most 0.5 ms longer) and the processor time it costs (goal: none to speak of),
// for the lengths the protocol uses, on one thread and on 16 threads pausing at once (a gang).
//
//   pause_precision_bench [PAUSES]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "usb/clock.h"

namespace {

using Micros = std::chrono::duration<double, std::micro>;

struct Sample {
    std::vector<double> lateUs;  // per pause: its length minus the prescribed one
    double processorUs = 0;      // the pausing thread's processor time, all pauses
};

double ThreadProcessorUs() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

Sample Pauses(tavox::Millis length, int count) {
    Sample sample;
    sample.lateUs.reserve(static_cast<std::size_t>(count));
    const double before = ThreadProcessorUs();
    for (int i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        tavox::SystemClock().SleepFor(length);
        sample.lateUs.push_back(Micros(std::chrono::steady_clock::now() - start - length).count());
    }
    sample.processorUs = ThreadProcessorUs() - before;
    return sample;
}

void Print(const char* threads, tavox::Millis length, std::vector<Sample> samples) {
    std::vector<double> late;
    double processor = 0;
    for (const Sample& s : samples) {
        late.insert(late.end(), s.lateUs.begin(), s.lateUs.end());
        processor += s.processorUs;
    }
    std::sort(late.begin(), late.end());
    const auto at = [&](double q) {
        return late[std::min(late.size() - 1, static_cast<std::size_t>(q * late.size()))];
    };
    const auto outside =
        std::count_if(late.begin(), late.end(), [](double us) { return us < 0 || us > 500; });
    std::printf("%-11s %4lld ms  %6zu  %8.1f  %8.1f  %8.1f  %8.1f  %8.1f  %7lld\n", threads,
                static_cast<long long>(length.count()), late.size(), late.front(), at(0.5),
                at(0.99), late.back(), processor / static_cast<double>(late.size()),
                static_cast<long long>(outside));
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    std::printf("the library's pauses on the real clock, %u processor cores, %d pauses each\n",
                std::thread::hardware_concurrency(), count);
    std::printf("%-11s %7s  %6s  %8s  %8s  %8s  %8s  %8s  %7s\n", "threads", "pause", "pauses",
                "min us", "median", "99 %", "max us", "cpu us", "outside");
    std::printf("%-11s %7s  %6s  %8s  %8s  %8s  %8s  %8s  %7s\n", "", "", "", "late", "late",
                "late", "late", "/pause", "0-500us");
    for (const int ms : {1, 5, 20, 100}) {
        const tavox::Millis length{ms};
        const int n = ms >= 100 ? std::max(1, count / 10) : count;
        Print("1", length, {Pauses(length, n)});
        std::vector<Sample> samples(16);
        std::vector<std::thread> gang;
        for (Sample& s : samples)
            gang.emplace_back([&s, length, n] { s = Pauses(length, n); });
        for (std::thread& t : gang)
            t.join();
        Print("16 at once", length, std::move(samples));
    }
    return 0;
}
