// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim/sim_bus.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "sim/bench_file.h"
#include "sim/virtual_bus.h"

namespace tavox::sim {
namespace {

// Turns the TAVOX_SIM setting into a bus of virtual programmers. CreateBus reads the latency from
// the environment first, then takes an all-digit setting as a count and anything else as the path
// of a bench file. Both ways end in MakeVirtualBus, and a failure at any step prints one message
// and returns null.
constexpr int kMaxProgrammers = 16;
constexpr long kMaxLatencyMs = 1000;

// The precision in the format is needed because a string_view need not end in a null character.
void Complain(std::string_view setting, const std::string& why) {
    std::fprintf(stderr, "TAVOX_SIM=%.*s: %s; no virtual programmers\n",
                 static_cast<int>(setting.size()), setting.data(), why.c_str());
}

std::string_view Trimmed(std::string_view s) {
    // The cast matters: isspace is undefined for negative char values, which non-ASCII bytes can
    // be.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// The whole text must be the number: "8x", empty text and values too large for a long all give
// nothing. Surrounding blanks are refused too, so callers trim first.
std::optional<long> WholeNumber(std::string_view s) {
    long value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty())
        return std::nullopt;
    return value;
}

// TAVOX_SIM_LATENCY_MS: the link latency of programmers for which nothing else sets one.
std::optional<std::chrono::milliseconds> LatencyFromEnvironment(std::string& error) {
    const char* value = std::getenv("TAVOX_SIM_LATENCY_MS");
    // Unset or empty means no latency and is not an error; an empty result is kept for bad values.
    if (value == nullptr || *value == '\0')
        return std::chrono::milliseconds{0};
    const std::optional<long> ms = WholeNumber(Trimmed(value));
    if (!ms || *ms < 0 || *ms > kMaxLatencyMs) {
        error = "TAVOX_SIM_LATENCY_MS must be a whole number of milliseconds from 0 to 1000";
        return std::nullopt;
    }
    return std::chrono::milliseconds{*ms};
}

}  // namespace

std::shared_ptr<usb::Bus> CreateBus(std::string_view setting) {
    const std::string_view value = Trimmed(setting);
    std::string error;
    // Checked before the setting is looked at, so a bad latency refuses even a bench that sets its
    // own.
    const std::optional<std::chrono::milliseconds> envLatency = LatencyFromEnvironment(error);
    if (!envLatency) {
        Complain(setting, error);
        return nullptr;
    }
    std::shared_ptr<usb::Bus> bus;
    // The test for empty is needed because all_of is true for an empty range. A file whose name is
    // all digits is taken as a count; "./4" reaches the file.
    if (!value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        })) {
        const std::optional<long> n = WholeNumber(value);
        // A digit string too long for a long ends here as well.
        if (!n || *n > kMaxProgrammers) {
            Complain(setting, "a number of programmers must be from 0 to 16");
            return nullptr;
        }
        std::vector<ProgrammerConfig> configs(static_cast<std::size_t>(*n));
        for (int i = 0; i < *n; ++i)
            configs[static_cast<std::size_t>(i)].serial = DefaultSerial(i);
        bus = MakeVirtualBus(std::move(configs), std::nullopt, *envLatency, error);
    } else {
        const std::filesystem::path path{std::string(value)};
        std::error_code ec;
        // The overload with an error code reports an unreadable path as false instead of throwing.
        if (!std::filesystem::is_regular_file(path, ec)) {
            Complain(setting, "neither a number of programmers (0 to 16) nor a bench file");
            return nullptr;
        }
        std::optional<Bench> bench = ReadBench(path, error);
        if (bench)
            bus = MakeVirtualBus(std::move(bench->programmers), bench->latency, *envLatency, error);
    }
    // Also covers a bench that could not be read, as `bus` is then still null.
    if (bus == nullptr)
        Complain(setting, error);
    return bus;
}

}  // namespace tavox::sim
