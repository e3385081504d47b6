// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "device_record.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "tavoxlink.h"

namespace tavox::cli {

std::string Printable(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            c = '?';
    }
    return out;
}

std::string IsoTime(std::chrono::system_clock::time_point time) {
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() %
        1000;
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}.{:03}Z",
                       std::chrono::floor<std::chrono::seconds>(time), millis);
}

std::string RecordJson(const DeviceRecord& r) {
    nlohmann::ordered_json j = {
        {"time", IsoTime(r.time)},
        {"programmer", r.programmer},
        {"channel", r.channel},
        {"action", r.action},
        {"project", r.project},
        {"serial", r.serial ? nlohmann::ordered_json(*r.serial) : nlohmann::ordered_json(nullptr)},
        {"phases", r.phases},
        {"result", TPrgResultName(r.outcome.code)},
        {"code", r.outcome.code},
        {"text", r.outcome.text},
        {"passed", r.passed},
        {"duration_ms", r.duration.count()},
    };
    if (!r.data.empty())
        j["data"] = r.data;
    // Device texts are 8-bit: anything that is not valid UTF-8 is replaced, not refused.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tavox::cli
