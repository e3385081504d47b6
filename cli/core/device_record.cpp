// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "device_record.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "tavoxlink.h"
#include "tavoxlink.hpp"

namespace tavox::cli {

namespace {

// The length of the well-formed UTF-8 sequence at `at`, 0 when there is none.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                                                              : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

}  // namespace

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto u = static_cast<unsigned char>(text[at]);
        if (u < 0x80) {
            out += u < 0x20 || u == 0x7F ? '?' : text[at];
            ++at;
            continue;
        }
        // C1 controls (CSI, OSC ...) act on a terminal both as UTF-8 (C2 80 to C2 9F) and as
        // raw 8-bit bytes; other non-ASCII text is left as it is.
        if (const std::size_t length = Utf8Length(text, at); length > 0) {
            const bool c1 =
                length == 2 && u == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
            out += c1 ? std::string("?") : std::string(text.substr(at, length));
            at += length;
            continue;
        }
        out += u <= 0x9F ? '?' : text[at];
        ++at;
    }
    return out;
}

std::string PrintableLines(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        out += Printable(text.substr(at, end - at));
        if (end < text.size())
            out += '\n';
        at = end + 1;
    }
    return out;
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
        {"simulated", tavoxlink::UsesVirtualProgrammers()},
    };
    if (!r.data.empty())
        j["data"] = r.data;
    return SafeJson(j);
}

std::string SafeJson(const nlohmann::ordered_json& doc) {
    return doc.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace tavox::cli
